#pragma once
// One chart panel as a stand-alone SVG 1.1 document: a fixed 1000-unit square with a frame, a
// grid line and a label per drawn tick of the left and bottom axes, the first title line, and
// one polyline per series. The chart is read through its const interface only, at the moment
// of writing. Every line ends in CR LF; the text is UTF-8 without a byte-order mark.
//
// Cost: O(points) time; memory is one point-list buffer the size of the longest series' text
// (about 15 bytes a point), reused from series to series.

#include <QString>

#include <cmath>

#include <string>
#include <vector>

class QFileDevice;
class TChart;
class TChartAxis;

namespace svg {

inline constexpr double kDrawingSize = 1000;

// The value of a tick at a pixel of the last paint; a magnitude below a millionth of the axis
// range counts as 0, so rounding noise near zero is labelled "0".
double NearZeroTick(double value, double minimum, double maximum);

// The tick values of the axis as last drawn: one per entry of Tick, in drawing order. Ticks
// whose value is not finite are left out.
std::vector<double> TickValues(const TChartAxis& axis);

// Maps an axis range onto 0 ... kDrawingSize: (value - minimum) * (S / (maximum - minimum)).
// A span too wide for a double is worked on in half values (exact scaling, same results). A range
// that is empty or not finite gives no usable scale; such an axis maps every value onto the
// middle, so no coordinate is INF or NAN.
// A logarithmic map does the same on log10 of the values; a value <= 0 has no position (NaN).
struct TAxisMap {
    TAxisMap(double minimum, double maximum);
    static TAxisMap Log(double minimum, double maximum);
    double operator()(double value) const
    {
        if (m_log)
            return value > 0 ? m_offset + (std::log10(value) - m_minimum) * m_scale : std::nan("");
        return m_offset + (value * m_pre - m_minimum) * m_scale;
    }

private:
    bool m_log{false};
    double m_pre{1};      // 1, or 0.5 for a span that overflows
    double m_minimum;     // times m_pre
    double m_scale;
    double m_offset{0};
};

// The title line as XML character data: & < > become entity references, CR and LF character
// references (the document keeps one element a line), and every character XML 1.0 does not
// allow (other control characters, lone surrogates, U+FFFE, U+FFFF) becomes U+FFFD.
std::string XmlText(const QString& text);

// Writes lines to a file, each followed by CR LF, through one buffer; a failed write throws
// EInOutError naming the file.
class TLineOut {
public:
    explicit TLineOut(QFileDevice& file);
    void Line(const std::string& text);
    void Line(const char* text);
    std::string& Buffer() { return m_buffer; }  // append a line's text, then call EndLine
    void EndLine();
    void Finish();  // writes what is left and closes the file; throws on a failure

private:
    void Drain();
    QFileDevice& m_file;
    std::string m_buffer;
};

// The document of one panel. With a logarithmic axis or engineering labels it draws what the
// panel shows: log10 coordinates, the ticks the panel drew (minor ones as faint lines) and
// their texts as shown; with neither, the drawing of a linear panel.
void WriteChartDocument(const TChart& chart, TLineOut& out);

// The text of an I/O error on fileName, for the error box.
std::string WriteErrorMessage(const QString& fileName, const QString& reason);

}  // namespace svg
