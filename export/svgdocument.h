#pragma once
// One chart panel as a stand-alone SVG 1.1 document: a fixed 1000-unit square with a frame, a
// grid line and a label per drawn tick of the left and bottom axes, the first title line, and
// one polyline per series. The chart is read through its const interface only, at the moment
// of writing. Every line ends in CR LF; the text is UTF-8 without a byte-order mark.
//
// Cost: O(points) time; memory is one block of about 1 MB, written out whenever it fills, so a
// series of any length streams to the file.

#include "columns/columnview.h"

#include <QString>

#include <cmath>

#include <string>
#include <vector>

class QFileDevice;
class TChart;
class TChartAxis;
class TFastLineSeries;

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

// One panel's document read from its chart, to be written later on any thread: its text without
// the point lists, and for each point list where it goes, the columns it comes from and the
// maps. The columns are not copied but held: whatever the chart's series do meanwhile (a load
// frees their columns), the document written is the one read.
struct TSeriesColumns {
    TColumnView xs;
    TColumnView ys;  // as many values as xs
};
struct TChartSnapshot {
    struct TPoints {
        std::size_t at;  // offset in text
        TSeriesColumns columns;
        TAxisMap x;
        TAxisMap y;
    };
    std::string text;
    std::vector<TPoints> points;
};

// Writes lines to a file, each followed by CR LF, through one buffer written out in blocks of
// about kBlockSize; a failed write throws EInOutError naming the file. Made on a snapshot, it
// records the document instead (see TChartSnapshot).
class TLineOut {
public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    explicit TLineOut(QFileDevice& file);
    explicit TLineOut(TChartSnapshot& record);
    void Line(const std::string& text);
    void Line(const char* text);
    std::string& Buffer() { return m_buffer; }  // append a line's text, then call EndLine
    void EndLine();
    // A series' point list in the current line: formatted and streamed when writing a file,
    // remembered with its maps when recording.
    void Points(const TFastLineSeries& series, const TAxisMap& x, const TAxisMap& y);
    void Points(const TSeriesColumns& series, const TAxisMap& x, const TAxisMap& y);
    void Finish();  // writes what is left and closes the file; throws on a failure
    // Writes the buffer out once it holds a block (a long line may be cut there).
    void DrainIfFull()
    {
        if (m_buffer.size() >= kBlockSize)
            Drain();
    }

private:
    void Drain();
    QFileDevice* m_file{};
    TChartSnapshot* m_record{};
    std::string m_buffer;
};

// The document of one panel. With a logarithmic axis or engineering labels it draws what the
// panel shows: log10 coordinates, the ticks the panel drew (minor ones as faint lines) and
// their texts as shown; with neither, the drawing of a linear panel.
void WriteChartDocument(const TChart& chart, TLineOut& out);

// The same document in two steps: read on the chart's thread, written on any.
TChartSnapshot SnapshotChart(const TChart& chart);
void WriteChartDocument(const TChartSnapshot& snapshot, TLineOut& out);

// The text of an I/O error on fileName, for the error box.
std::string WriteErrorMessage(const QString& fileName, const QString& reason);

}  // namespace svg
