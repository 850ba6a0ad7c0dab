#pragma once
// Value <-> pixel as one small value type: s1 maps to p1, s2 to p2, linearly or logarithmically,
// both directions side by side. A linear span that overflows a double (-1e308 .. 1e308) is handled
// by working on half values, so both directions stay finite. A logarithmic map is a linear map of
// log10(value): Linear() gives that map for hot loops that feed it log10 values. O(1) per call.

class TScaleMap {
public:
    TScaleMap() = default;
    TScaleMap(double s1, double s2, double p1, double p2);
    // log10(s1) maps to p1, log10(s2) to p2; s1 and s2 must be positive and finite, otherwise the
    // map is degenerate.
    static TScaleMap Log(double s1, double s2, double p1, double p2);

    // Unrounded pixel of a value, clamped to +-PixelLimit so it is always finite for a finite
    // value (a deep zoom puts far points many orders of magnitude off screen). NaN stays NaN; on a
    // logarithmic map a value <= 0 has no pixel and gives NaN.
    double Transform(double value) const;
    // Value at a pixel; finite for any finite pixel. Returns s1 when the map is degenerate.
    double Invert(double pixel) const;

    double S1() const { return m_s1; }
    double S2() const { return m_s2; }
    double P1() const { return m_p1; }
    double P2() const { return m_p2; }
    bool Degenerate() const { return m_cnv == 0.0; }
    bool Logarithmic() const { return m_log; }
    // The linear map of the coordinate the pixels follow: the map itself when linear, the map of
    // log10(value) when logarithmic.
    TScaleMap Linear() const;
    // Value -> that coordinate and back: log10 and 10^c, or the value itself.
    double Forward(double value) const;
    double Backward(double coordinate) const;
    // For hot loops: pixel = P1() + (value - S1()) * Cnv(), or with half values when Halved().
    // Linear maps only: use Linear() on a logarithmic one.
    double Cnv() const { return m_cnv; }
    bool Halved() const { return m_halved; }

    static constexpr double PixelLimit = 1e9;

private:
    double m_s1{0.0};
    double m_s2{1.0};
    double m_p1{0.0};
    double m_p2{1.0};
    double m_cnv{1.0};  // pixels per value, or per half value when m_halved, or per decade when m_log
    bool m_halved{false};
    bool m_log{false};
    double m_c1{0.0};  // log10(s1) when m_log
};

// The one place a pixel coordinate becomes an int: clamps first (NaN gives 0), then rounds.
int RoundPixel(double pixel);
