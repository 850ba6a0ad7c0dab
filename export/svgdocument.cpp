#include "export/svgdocument.h"

#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/numbertext.h"
#include "export/svgruns.h"

#include <QFileDevice>
#include <QPen>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

namespace svg {

namespace {

constexpr double S = kDrawingSize;

// Number texts: P = 3, D = 2 for the drawing's furniture, P = 5, D = 2 for data points.
void Coord(std::string& out, double value) { AppendNumberText(out, value, 3, 2); }

// Appends the element without ending the line, so the caller follows it with EndLine. The stroke
// text goes in as ready-made attributes, unescaped.
void LineElement(std::string& out, double x1, double y1, double x2, double y2, const char* stroke)
{
    out += "<line x1=\"";
    Coord(out, x1);
    out += "\" y1=\"";
    Coord(out, y1);
    out += "\" x2=\"";
    Coord(out, x2);
    out += "\" y2=\"";
    Coord(out, y2);
    out += "\" ";
    out += stroke;
    out += " />";
}

// A whole number in plain decimal.
void AppendWhole(std::string& out, int value)
{
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion cannot run out
    // of room.
    char digits[12];
    out.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
}

// The series' dash pattern, in units of its pen's width as Qt has it, at the document's width
// (3 a pen pixel); nothing for a solid line.
void DashArray(std::string& out, Qt::PenStyle style, double width)
{
    if (style == Qt::SolidLine || style == Qt::NoPen)
        return;
    const QList<qreal> pattern = QPen(Qt::black, 1.0, style).dashPattern();
    if (pattern.isEmpty())
        return;
    out += "stroke-dasharray=\"";
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (i > 0)
            out += ' ';
        Coord(out, width * pattern[i]);
    }
    out += "\" ";
}

constexpr const char* kFrameStroke = "stroke=\"silver\" stroke-width=\"2\"";
constexpr const char* kGridStroke = "stroke=\"red\" stroke-width=\"1\"";
// A point list goes out in blocks: the buffer is checked every kPointsPerCheck points, which
// keeps the check off the per-point path while a block stays near TLineOut::kBlockSize.
constexpr int kPointsPerCheck = 1024;

}  // namespace

double NearZeroTick(double value, double minimum, double maximum)
{
    // For an axis from -50 to 50 the limit is 0.0001, so 1e-14 becomes 0 while 0.5 stays. The
    // comparison is false for NaN, which passes through for the caller to drop.
    return std::fabs(value) < (maximum - minimum) / 1000000 ? 0.0 : value;
}

std::vector<double> TickValues(const TChartAxis& axis)
{
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(axis.Tick.size()));
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    for (const int pos : axis.Tick) {
        const double v = NearZeroTick(axis.InternalCalcPosPoint(pos), minimum, maximum);
        if (std::isfinite(v))
            values.push_back(v);
    }
    return values;
}

// A range of 200 to 700 gives a scale of 2, so 450 maps to (450 - 200) * 2 = 500. The scale is
// computed before the range is checked; the tests below replace it when it is unusable.
TAxisMap::TAxisMap(double minimum, double maximum) : m_minimum(minimum), m_scale(S / (maximum - minimum))
{
    // Both ends are finite but their difference overflows. For -1.5e308 to 1.5e308 the halves span
    // 1.5e308, and the value 0 still lands on 500. Values are halved through m_pre in operator(),
    // so minimum and scale have to be halved with them.
    if (std::isfinite(minimum) && std::isfinite(maximum) && !std::isfinite(maximum - minimum)) {
        m_pre = 0.5;
        m_minimum = minimum * 0.5;
        m_scale = S / (maximum * 0.5 - minimum * 0.5);
    }
    // Written as !(maximum > minimum) so that a NaN end is caught too. The scale is infinite when
    // the span is zero or extremely small, and 0 when the span is infinite. With scale 0 and
    // offset 500 a finite value maps to the middle; a non-finite one still gives NaN, which the
    // writers skip.
    if (!(maximum > minimum) || !std::isfinite(m_minimum) || !std::isfinite(m_scale) || m_scale == 0) {
        m_pre = 1;
        m_minimum = 0;
        m_scale = 0;
        m_offset = S / 2;
    }
}

TAxisMap TAxisMap::Log(double minimum, double maximum)
{
    if (!(minimum > 0 && maximum > minimum && std::isfinite(maximum)))
        return TAxisMap(0, 0);  // the middle, as any unusable range
    // The linear constructor works on the exponents: 10 to 1000 becomes 1 to 3 with scale 500, so
    // 100 maps to 500. The flag is set afterwards and makes operator() take log10 of each value.
    // The fallback above stays linear, so there even values <= 0 map to the middle.
    TAxisMap map(std::log10(minimum), std::log10(maximum));
    map.m_log = true;
    return map;
}

// Quotes pass unchanged, so the result suits element content, not an attribute value.
std::string XmlText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // A valid surrogate pair has to be recognised first, because the surrogate test further
        // down would replace both of its halves. The inner ++i consumes the low half.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            out += text[i];
            out += text[++i];
        } else if (c == u'&') {
            out += QLatin1String("&amp;");
        } else if (c == u'<') {
            out += QLatin1String("&lt;");
        } else if (c == u'>') {
            out += QLatin1String("&gt;");
        } else if (c == u'\n') {
            out += QLatin1String("&#10;");
        } else if (c == u'\r') {
            out += QLatin1String("&#13;");
        } else if ((c < 0x20 && c != u'\t') || QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += text[i];
        }
    }
    return out.toStdString();
}

// Which of the two pointers is set decides the mode for the object's whole life. Just the pointer
// is kept, so the file or snapshot has to outlive this object.
TLineOut::TLineOut(QFileDevice& file) : m_file(&file) {}

TLineOut::TLineOut(TChartSnapshot& record) : m_record(&record) {}

void TLineOut::Line(const std::string& text)
{
    m_buffer += text;
    EndLine();
}

void TLineOut::Line(const char* text)
{
    m_buffer += text;
    EndLine();
}

void TLineOut::EndLine()
{
    // Draining clears the buffer but keeps the same string object, so a reference taken from
    // Buffer() stays usable across this call.
    m_buffer += "\r\n";
    DrainIfFull();
}

void TLineOut::Points(const TFastLineSeries& series, const TAxisMap& x, const TAxisMap& y)
{
    const auto count = static_cast<std::size_t>(std::min(series.XValues().Count(), series.YValues().Count()));
    Points({TColumnView(series.XValues().Buffer(), count), TColumnView(series.YValues().Buffer(), count)}, x, y);
}

void TLineOut::Points(const TSeriesColumns& series, const TAxisMap& x, const TAxisMap& y)
{
    if (m_record) {
        m_record->points.push_back({m_record->text.size() + m_buffer.size(), series, x, y});
        return;
    }
    const std::size_t count = std::min(series.xs.size(), series.ys.size());
    const double* xs = series.xs.data();
    const double* ys = series.ys.data();
    m_buffer.reserve(kBlockSize + kPointsPerCheck * (2 * kNumberTextMax + 2) + 256);
    char point[2 * kNumberTextMax + 2];
    for (std::size_t j = 0; j < count; ++j) {
        if (j % std::size_t{kPointsPerCheck} == 0)
            DrainIfFull();
        const double px = x(xs[j]);
        const double py = S - y(ys[j]);
        // A point with no finite position (a non-finite value) cannot be drawn: leave it out
        // rather than write INF or NAN, which would end the point list for every renderer.
        if (!std::isfinite(px) || !std::isfinite(py))
            continue;
        std::size_t n = NumberTextTo(point, px, 5, 2);
        point[n++] = ',';
        n += NumberTextTo(point + n, py, 5, 2);
        point[n++] = ' ';
        m_buffer.append(point, n);
    }
}

void TLineOut::Drain()
{
    if (m_record) {
        m_record->text += m_buffer;
        m_buffer.clear();
        return;
    }
    const auto size = static_cast<qint64>(m_buffer.size());
    // A short write counts as a failure, and the buffer is then left uncleared.
    if (size > 0 && m_file->write(m_buffer.data(), size) != size)
        throw EInOutError(WriteErrorMessage(m_file->fileName(), m_file->errorString()));
    m_buffer.clear();  // keeps its capacity for the next block
}

void TLineOut::Finish()
{
    Drain();
    if (m_record)
        return;
    // The flush brings out errors on data the file object still holds. close() returns nothing, so
    // a failure there is seen through error() alone.
    if (!m_file->flush())
        throw EInOutError(WriteErrorMessage(m_file->fileName(), m_file->errorString()));
    m_file->close();
    if (m_file->error() != QFileDevice::NoError)
        throw EInOutError(WriteErrorMessage(m_file->fileName(), m_file->errorString()));
}

TChartSnapshot SnapshotChart(const TChart& chart)
{
    TChartSnapshot snapshot;
    TLineOut record(snapshot);
    WriteChartDocument(chart, record);
    // Moves the last buffered part, closing tag included, into the snapshot's text; without it the
    // text would end early.
    record.Finish();
    return snapshot;
}

void WriteChartDocument(const TChartSnapshot& snapshot, TLineOut& out)
{
    // Alternates stretches of text with point lists. With lists at 400 and 600 in a text of 900,
    // it writes 0 to 400, a list, 400 to 600, a list, then 600 to 900. This needs the offsets in
    // ascending order, as recording produces them. The caller still has to call Finish.
    std::size_t done = 0;
    for (const TChartSnapshot::TPoints& points : snapshot.points) {
        out.Buffer().append(snapshot.text, done, points.at - done);
        out.Points(points.columns, points.x, points.y);
        out.DrainIfFull();
        done = points.at;
    }
    // The rest ends with the last line's CR LF already.
    out.Buffer().append(snapshot.text, done, std::string::npos);
    out.DrainIfFull();
}

namespace {

bool DrawnAsShown(const TChartAxis& axis)
{
    return axis.LogarithmicShown() || axis.LabelStyle == TLabelStyle::Engineering;
}

TAxisMap MapOf(const TChartAxis& axis)
{
    if (axis.LogarithmicShown())
        return TAxisMap::Log(axis.Minimum(), axis.Maximum());
    return TAxisMap(axis.Minimum(), axis.Maximum());
}

constexpr const char* kMinorStroke = "stroke=\"red\" stroke-width=\"1\" stroke-opacity=\"0.3\"";

// The ticks of an axis as the panel drew them: on a logarithmic axis their exact values, on a
// linear one the values back from their pixels (as the plain drawing has them); the label text
// the panel showed when engineering labels are on, else the number text of the value.
struct TShownTick {
    double Value;
    std::string Text;
};

// The number text of v, then the axis' unit as the panel writes it after its labels.
void NumberWithUnit(std::string& text, double v, const QString& unit)
{
    Coord(text, v);
    if (!unit.isEmpty())
        text = XmlText(AxisLabelWithUnit(QString::fromStdString(text), unit, false));
}

std::vector<TShownTick> ShownTicks(const TChartAxis& axis)
{
    std::vector<TShownTick> ticks;
    const bool engineering = axis.LabelStyle == TLabelStyle::Engineering;
    const bool texts = engineering && axis.TickText.size() == axis.Tick.size();
    if (axis.LogarithmicShown()) {
        for (qsizetype i = 0; i < axis.TickValue.size(); ++i) {
            std::string text;
            if (texts && i < axis.TickText.size())
                text = XmlText(axis.TickText[i]);
            else
                NumberWithUnit(text, axis.TickValue[i], axis.Unit);
            ticks.push_back({axis.TickValue[i], text});
        }
        return ticks;
    }
    const double minimum = axis.Minimum();
    const double maximum = axis.Maximum();
    for (qsizetype i = 0; i < axis.Tick.size(); ++i) {
        const double v = NearZeroTick(axis.InternalCalcPosPoint(axis.Tick[i]), minimum, maximum);
        if (!std::isfinite(v))
            continue;
        std::string text;
        if (texts)
            text = XmlText(axis.TickText[i]);
        else
            NumberWithUnit(text, v, axis.Unit);
        ticks.push_back({v, text});
    }
    return ticks;
}

// A grid line across the plot at height yv with its label left of the frame; nothing when yv
// is not finite.
void WriteLeftTick(double yv, std::string_view label, TLineOut& out)
{
    // The label is inserted as it is, so callers pass number text or text already through XmlText.
    // Skipping the whole tick also covers logarithmic values that have no position, which
    // ShownTicks does not filter out.
    if (!std::isfinite(yv))
        return;
    LineElement(out.Buffer(), 0, yv, S, yv, kGridStroke);
    out.EndLine();
    std::string& t = out.Buffer();
    t += "<text x=\"-10\" y=\"";
    Coord(t, yv);
    t += "\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"small\">";
    t += label;
    t += "</text>";
    out.EndLine();
}

// A label right of the frame at height yv, for the right axis (its grid is the left one's).
void WriteRightTick(double yv, std::string_view label, TLineOut& out)
{
    if (!std::isfinite(yv))
        return;
    std::string& t = out.Buffer();
    t += "<text x=\"";
    Coord(t, S + 10);
    t += "\" y=\"";
    Coord(t, yv);
    t += "\" text-anchor=\"start\" dominant-baseline=\"middle\" class=\"small\">";
    t += label;
    t += "</text>";
    out.EndLine();
}

// A label left of an extra Y axis' line at spine, at height yv.
void WriteExtraTick(double spine, double yv, std::string_view label, TLineOut& out)
{
    if (!std::isfinite(yv))
        return;
    std::string& t = out.Buffer();
    t += "<text x=\"";
    Coord(t, spine - 10);
    t += "\" y=\"";
    Coord(t, yv);
    t += "\" text-anchor=\"end\" dominant-baseline=\"middle\" class=\"small\">";
    t += label;
    t += "</text>";
    out.EndLine();
}

// A grid line up the plot at xv with its label below the frame; nothing when xv is not finite.
void WriteBottomTick(double xv, std::string_view label, TLineOut& out)
{
    if (!std::isfinite(xv))
        return;
    LineElement(out.Buffer(), xv, 0, xv, S, kGridStroke);
    out.EndLine();
    std::string& t = out.Buffer();
    t += "<text x=\"";
    Coord(t, xv);
    t += "\" y=\"";
    // 20 units below the frame, inside the 100-unit margin of the view box.
    Coord(t, S + 20);
    t += "\" text-anchor=\"middle\" class=\"small\">";
    t += label;
    t += "</text>";
    out.EndLine();
}

// The grid and labels of both axes as shown (see ShownTicks).
void WriteShownTicks(const TChartAxis& left, const TChartAxis& bottom, const TAxisMap& x, const TAxisMap& y,
                     TLineOut& out)
{
    for (const TShownTick& tick : ShownTicks(left))
        WriteLeftTick(S - y(tick.Value), tick.Text, out);
    for (const TShownTick& tick : ShownTicks(bottom))
        WriteBottomTick(x(tick.Value), tick.Text, out);
    for (const double v : left.MinorTickValue) {
        const double yv = S - y(v);
        // Minor values count only while the axis is shown logarithmic; on a linear axis they are
        // ignored.
        if (std::isfinite(yv) && left.LogarithmicShown()) {
            LineElement(out.Buffer(), 0, yv, S, yv, kMinorStroke);
            out.EndLine();
        }
    }
    for (const double v : bottom.MinorTickValue) {
        const double xv = x(v);
        if (std::isfinite(xv) && bottom.LogarithmicShown()) {
            LineElement(out.Buffer(), xv, 0, xv, S, kMinorStroke);
            out.EndLine();
        }
    }
}

}  // namespace

void WriteChartDocument(const TChart& chart, TLineOut& out)
{
    const TChartAxis& bottom = chart.BottomAxis();
    const TChartAxis& left = chart.LeftAxis();
    const bool asShown = DrawnAsShown(bottom) || DrawnAsShown(left);
    const TAxisMap x = MapOf(bottom);
    const TAxisMap y = MapOf(left);  // Y(v) = S - y(v): y grows downwards

    out.Line("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    out.Line("<!-- Generator: Zintra -->");
    std::string& s = out.Buffer();
    // Extra Y axes stand left of the left one's labels, a tenth of the plot each; the view box
    // grows to the left by as much.
    std::vector<int> extra;
    for (int k = 0; k < chart.ExtraAxisCount(); ++k)
        if (chart.ExtraAxisUsed(k))
            extra.push_back(k);
    const double extraWidth = 0.1 * S * static_cast<double>(extra.size());
    s += "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"";
    AppendNumberText(s, -0.1 * S - extraWidth, 5, 3);
    s += ' ';
    AppendNumberText(s, -0.1 * S, 5, 3);
    s += ' ';
    AppendNumberText(s, 1.2 * S + extraWidth, 5, 3);
    s += ' ';
    AppendNumberText(s, 1.2 * S, 5, 3);
    s += "\">";
    out.EndLine();
    out.Line("<style>");
    out.Line(".small { font: normal 15px sans-serif; }");
    out.Line(".heavy { font: bold 30px sans-serif; }");
    out.Line("</style>");

    // The frame: bottom, left, top and right edges.
    LineElement(out.Buffer(), 0, S, S, S, kFrameStroke);
    out.EndLine();
    LineElement(out.Buffer(), 0, S, 0, 0, kFrameStroke);
    out.EndLine();
    LineElement(out.Buffer(), 0, 0, S, 0, kFrameStroke);
    out.EndLine();
    LineElement(out.Buffer(), S, S, S, 0, kFrameStroke);
    out.EndLine();

    if (asShown)
        WriteShownTicks(left, bottom, x, y, out);
    std::string label;
    for (const double v : asShown ? std::vector<double>() : TickValues(left)) {
        label.clear();
        NumberWithUnit(label, v, left.Unit);
        WriteLeftTick(S - y(v), label, out);
    }
    for (const double v : asShown ? std::vector<double>() : TickValues(bottom)) {
        label.clear();
        Coord(label, v);
        WriteBottomTick(x(v), label, out);
    }

    // The right axis only while a trace is on it: its own scale, its labels right of the frame.
    const bool rightUsed = chart.RightAxisUsed();
    const TChartAxis& right = *chart.Axes().Right;
    const TAxisMap yRight = rightUsed ? MapOf(right) : y;
    if (rightUsed)
        for (const TShownTick& tick : ShownTicks(right))
            WriteRightTick(S - yRight(tick.Value), tick.Text, out);
    std::vector<TAxisMap> yExtra(static_cast<size_t>(chart.ExtraAxisCount()), y);
    for (size_t e = 0; e < extra.size(); ++e) {
        const TChartAxis& axis = chart.ExtraAxis(extra[e]);
        yExtra[static_cast<size_t>(extra[e])] = MapOf(axis);
        const double spine = -0.1 * S * static_cast<double>(e + 1);
        LineElement(out.Buffer(), spine, S, spine, 0, kFrameStroke);
        out.EndLine();
        for (const TShownTick& tick : ShownTicks(axis))
            WriteExtraTick(spine, S - yExtra[static_cast<size_t>(extra[e])](tick.Value), tick.Text, out);
    }

    std::string& title = out.Buffer();
    title += "<text x=\"";
    AppendWhole(title, static_cast<int>(S / 2));
    title += "\" y=\"";
    Coord(title, -0.05 * S);
    title += "\" text-anchor=\"middle\" dominant-baseline=\"middle\" class=\"heavy\">";
    title += XmlText(chart.Title().Text.value(0));
    title += "</text>";
    out.EndLine();

    WriteRunGroups(chart, x, y, out);
    for (int i = 0; i < chart.SeriesCount(); ++i) {
        const TFastLineSeries* series = chart.Series(i);
        if (!series)
            continue;
        // Every trace is blue and 3 wide, but one the user styled (Trace style…): its colour, 3
        // a pixel of its width.
        const int styled = series->StyledPenWidth();
        const double width = styled > 0 ? 3.0 * styled : 3.0;
        if (styled > 0) {
            out.Buffer() += "<polyline opacity=\"1\" fill=\"none\" stroke=\"";
            out.Buffer() += series->SeriesColor().name().toStdString();
            out.Buffer() += "\" stroke-width=\"";
            AppendWhole(out.Buffer(), 3 * styled);
            out.Buffer() += "\" ";
        } else {
            out.Buffer() += "<polyline opacity=\"1\" fill=\"none\" stroke=\"blue\" stroke-width=\"3\" ";
        }
        DashArray(out.Buffer(), series->LinePenStyle(), width);
        out.Buffer() += "points=\"";
        const int onExtra = series->ExtraAxis();
        out.Points(*series, x,
                   onExtra >= 0 && onExtra < static_cast<int>(yExtra.size()) ? yExtra[static_cast<size_t>(onExtra)]
                   : series->OnRightAxis()                                    ? yRight
                                                                              : y);
        out.Buffer() += "\"/>";
        out.EndLine();
    }
    out.Line("</svg>");
}

std::string WriteErrorMessage(const QString& fileName, const QString& reason)
{
    // The result is UTF-8, like the document text.
    return (QStringLiteral("Error writing file ") + fileName + QStringLiteral(": ") + reason).toStdString();
}

}  // namespace svg
