// The batch command. It drives a hidden TForm1 exactly as start-up does, then reads the result
// back through the same public state the tests use.
#include "app/batch.h"

#include "app/computed.h"
#include "app/comparerun.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "comparison/comparebands.h"
#include "comparison/comparefeature.h"
#include "compute/expression.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/spiceraw.h"
#include "data/textfile.h"
#include "formats/formatsfeature.h"
#include "signals/signalsfeature.h"
#include "view/viewoptions.h"
#include "views/viewsfeature.h"
#include "export/svgfiles.h"
#include "follow/growingtable.h"
#include "export/windowpicture.h"
#include "meas/statements.h"
#include "measure/measure.h"
#include "spectra/acmargins.h"
#include "spectra/spectrumfeature.h"
#include "spectra/spectrumpanel.h"
#include "spectrum/margins.h"
#include "spectrum/spectrum.h"
#include "runs/runset.h"
#include "runs/runstats.h"
#include "tasks/taskpool.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

// A small JSON writer: Qt's writer drops the sign of -0 and cannot be told to write a double
// in its shortest round-trip form, so numbers and strings are written here.
class TJson {
public:
    // The document so far. The caller reads it straight from here once the last bracket is closed.
    QByteArray text;

    void Raw(const char* s) { text += s; }
    void RawValue(const QByteArray& value)  // a value written by another TJson
    {
        Separate();
        text += value;
    }
    void Key(const char* name)
    {
        Separate();
        String(QByteArrayView(name));
        text += ':';
        m_first = true;  // the value follows without a comma
    }
    void Key(const QString& name)
    {
        Separate();
        String(name);
        text += ':';
        m_first = true;
    }
    void Begin(char bracket)
    {
        Separate();
        text += bracket;
        m_first = true;
    }
    void End(char bracket)
    {
        text += bracket;
        m_first = false;
    }
    void Value(const QString& s)
    {
        Separate();
        String(s);
    }
    void Value(bool b)
    {
        Separate();
        text += b ? "true" : "false";
    }
    void Value(int i)
    {
        Separate();
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, i);
        text.append(buffer, result.ptr - buffer);
    }
    void Value(double d)
    {
        Separate();
        if (!std::isfinite(d)) {  // JSON has no infinity and no NaN
            text += "null";
            return;
        }
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);  // shortest round trip
        text.append(buffer, result.ptr - buffer);
    }
    void Null()
    {
        Separate();
        text += "null";
    }
    void Colour(QColor colour)  // "#AARRGGBB", upper case
    {
        Separate();
        char buffer[] = "\"#00000000\"";
        const QRgb rgba = colour.rgba();
        for (int digit = 0; digit < 8; ++digit)
            buffer[9 - digit] = "0123456789ABCDEF"[(rgba >> (4 * digit)) & 0xfu];
        text.append(buffer, sizeof buffer - 1);
    }

private:
    void Separate()
    {
        if (!m_first)
            text += ',';
        m_first = false;
    }
    void String(const QString& s) { String(QByteArrayView(s.toUtf8())); }
    void String(QByteArrayView utf8)
    {
        text += '"';
        // Most strings need no escape: they go in whole (thousands of names in a summary).
        const bool plain = std::none_of(utf8.begin(), utf8.end(), [](char c) {
            return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
        });
        if (plain) {
            text.append(utf8);
            text += '"';
            return;
        }
        for (const char8_t c : utf8) {
            switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\b': text += "\\b"; break;
            case '\f': text += "\\f"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            default:
                if (c < 0x20)
                    text += QStringLiteral("\\u%1").arg(int(c), 4, 16, QChar(u'0')).toLatin1();
                else
                    text += static_cast<char>(c);
            }
        }
        text += '"';
    }
    bool m_first = true;
};

// Writes the pair [x, y], or null for a negative index. An empty series relies on this: its last
// index, Count() - 1, is -1.
void WritePoint(TJson& json, const char* key, const TFastLineSeries& series, int index)
{
    json.Key(key);
    if (index < 0) {
        json.Null();
        return;
    }
    json.Begin('[');
    json.Value(series.XValues().Value(index));
    json.Value(series.YValues().Value(index));
    json.End(']');
}

// With units, also the axis' unit ("" for none).
void WriteAxis(TJson& json, const TChartAxis& axis, bool units)
{
    json.Begin('{');
    json.Key("minimum");
    json.Value(axis.Minimum());
    json.Key("maximum");
    json.Value(axis.Maximum());
    json.Key("logarithmic");
    json.Value(axis.LogarithmicShown());
    if (units) {
        json.Key("unit");
        json.Value(axis.Unit);
    }
    json.End('}');
}

void WriteRange(TJson& json, const char* key, const TChartAxis& axis, bool units = false)
{
    json.Key(key);
    WriteAxis(json, axis, units);
}

// View|Y axes by unit, which --units checks; the batch never restores remembered options, so it
// is checked only by --units.
QAction* UnitAxesItem(const TForm1& form)
{
    return form.findChild<QAction*>(QStringLiteral("MenuItemViewUnitAxes"));
}

// The series' position in the window's list: its tag, which the loader sets to that position,
// checked so a series of another origin still gets its true index. O(1) per series, where a
// search of the list would make the summary quadratic in the vector count.
int VectorIndex(const TForm1& form, const TFastLineSeries* series)
{
    const int tag = series->Tag;
    if (tag >= 0 && tag < form.VectorSeries.size() && form.VectorSeries[tag] == series)
        return tag;
    // A series that is not in the window's list gives -1 here, and that is the index the summary
    // then shows.
    return static_cast<int>(form.VectorSeries.indexOf(series));
}

void WritePanel(TJson& json, const TForm1& form, const TChart& chart)
{
    json.Begin('{');
    json.Key("title");
    json.Begin('[');
    for (const QString& line : chart.Title().Text)
        json.Value(line);
    json.End(']');
    json.Key("leftTitle");
    json.Value(chart.LeftAxis().Title.Caption);
    json.Key("bottomTitle");
    json.Value(chart.BottomAxis().Title.Caption);
    const QRect g = chart.geometry();
    json.Key("left");
    json.Value(g.left());
    json.Key("top");
    json.Value(g.top());
    json.Key("width");
    json.Value(g.width());
    json.Key("height");
    json.Value(g.height());
    json.Key("titleVisible");
    json.Value(chart.Title().Visible);
    json.Key("bottomTitleVisible");
    json.Value(chart.BottomAxis().Title.Visible);
    json.Key("background");
    json.Colour(chart.Color());
    WriteRange(json, "bottomAxis", chart.BottomAxis());
    // --units: each Y axis with its unit; the right axis null while no trace is on it.
    const QAction* unitAxes = UnitAxesItem(form);
    const bool units = unitAxes && unitAxes->isChecked();
    WriteRange(json, "leftAxis", chart.LeftAxis(), units);
    if (units) {
        if (chart.RightAxisUsed()) {
            WriteRange(json, "rightAxis", *chart.Axes().Right, true);
        } else {
            json.Key("rightAxis");
            json.Null();
        }
        // The third unit and on, each on an extra axis left of the left one.
        json.Key("extraAxes");
        json.Begin('[');
        for (int k = 0; k < chart.ExtraAxisCount(); ++k) {
            if (!chart.ExtraAxisUsed(k))
                continue;
            WriteAxis(json, chart.ExtraAxis(k), true);
        }
        json.End(']');
    }
    json.Key("series");
    json.Begin('[');
    for (int s = 0; s < chart.SeriesCount(); ++s) {
        const TFastLineSeries& series = *chart.Series(s);
        json.Begin('{');
        json.Key("index");
        json.Value(VectorIndex(form, chart.Series(s)));
        json.Key("name");
        json.Value(series.LegendTitle());
        json.Key("count");
        json.Value(series.Count());
        json.Key("colour");
        json.Colour(series.SeriesColor());
        WritePoint(json, "first", series, series.Count() > 0 ? 0 : -1);
        WritePoint(json, "last", series, series.Count() - 1);
        json.End('}');
    }
    json.End(']');
    json.End('}');
}

// The client area at the asked size, as the window's resize would leave it.
void SizeClientArea(TForm1& form, QSize size)
{
    // The menu bar takes its height out of the form, so that height is added on top. With a bar 22
    // pixels high, an asked 800x600 makes the form 800x622.
    form.resize(size.width(), size.height() + form.MainMenu1->sizeHint().height());
    // The window is never shown, so the layout is made to run now instead of waiting for the event
    // loop.
    if (form.layout())
        form.layout()->activate();
    // If the layout still left another size, the client area is set directly, so the panels are
    // placed within exactly the size asked for.
    if (form.ClientArea->size() != size)
        form.ClientArea->resize(size);
}

// The layout of one paint of every panel, as the screen would get it: the axes then hold their
// drawn ranges and ticks. The series' pixels are not wanted here (the pictures draw their own),
// and with thousands of series drawing them would cost more than the whole load. The layout
// reads only the device's resolution (for the font metrics), so one pixel of image does.
void LayOutPanels(TForm1& form)
{
    QImage image(QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    for (TChart* chart : std::as_const(form.Charts)) {
        QPainter painter(&image);
        chart->LayOut(painter, QRect(QPoint(0, 0), chart->size()));
    }
}

// What a saved view left unapplied: {"view": FILE, "missing": [...], "notes": [...]}.
QByteArray ViewJson(const QString& fileName, const TViewApplied& applied)
{
    TJson json;
    json.Begin('{');
    json.Key("view");
    json.Value(fileName);
    for (const auto& [key, list] : {std::pair{"missing", &applied.missing}, std::pair{"notes", &applied.notes}}) {
        json.Key(key);
        json.Begin('[');
        for (const QString& item : *list)
            json.Value(item);
        json.End(']');
    }
    json.End('}');
    return json.text;
}

// The View menu's axis options, through the window's own implementation.
void ApplyViewFlags(TForm1& form, const TBatchOptions& options)
{
    TViewOptions& view = form.ViewOptions();
    view.SetLogX(options.logX);
    view.SetLogYEverywhere(options.logY);
    view.SetEngineering(options.engineering);
    // Checked before the load: the view is applied as the load's panels come.
    if (QAction* units = UnitAxesItem(form))
        units->setChecked(options.units);
}

// The PNG and PDF asked for, each printed when written; 0 when all were, else 1.
int WriteBatchPictures(TForm1& form, const TBatchOptions& options, QByteArray& out, QByteArray& err)
{
    int code = 0;
    const auto report = [&](const QString& fileName, const QString& error) {
        if (error.isEmpty()) {
            out += (fileName + '\n').toUtf8();
        } else {
            err += (error + '\n').toUtf8();
            code = 1;
        }
    };
    if (!options.png.isEmpty())
        report(options.png, picture::WriteGridPng(form.PictureGrid(), options.png, options.pngScale));
    if (!options.pdf.isEmpty())
        report(options.pdf, picture::WriteGridPdf(form.PictureGrid(), options.pdf));
    return code;
}

// A tolerance is a finite number not below zero: a negative one would fail every pair, NaN
// would pass none silently.
bool ParseTolerance(const QString& text, double& out)
{
    return TryStrToFloat(text.trimmed().toStdString(), out) && std::isfinite(out) && out >= 0.0;
}

bool ParseDefaultTolerance(const char* name, const QString& value, double& target, TBatchOptions& options,
                           QString& reason)
{
    if (!ParseTolerance(value, target)) {
        reason = QStringLiteral("bad %1 '%2': a number not below 0").arg(QString::fromLatin1(name), value);
        return false;
    }
    options.toleranceGiven = true;
    return true;
}

// "A:B", two numbers (a window of X, or two thresholds).
bool ParsePair(const QString& value, double& a, double& b)
{
    const qsizetype colon = value.indexOf(u':');
    return colon >= 0 && TryStrToFloat(value.left(colon).toStdString(), a) &&
           TryStrToFloat(value.mid(colon + 1).toStdString(), b);
}

bool ParsePicture(const char* name, const QString& value, QString& target, QString& reason)
{
    if (value.isEmpty()) {
        reason = QStringLiteral("%1 needs a file name").arg(QString::fromLatin1(name));
        return false;
    }
    target = value;
    return true;
}

// Whether name is a key of the measurement objects (or "delay").
bool IsMeasurementKey(const QString& name);

// A limit: a number, or nothing for an open end.
bool ParseLimit(const QString& text, double open, double& out)
{
    if (text.trimmed().isEmpty()) {
        out = open;
        return true;
    }
    return TryStrToFloat(text.trimmed().toStdString(), out) && std::isfinite(out);
}

// One option of the command line. The parse loop walks the rows: an option with a value takes
// the next argument, or with joined also the text after "NAME="; apply stores it (reason set
// when it does not fit). The usage line is the rows' parts in order.
struct TBatchOption {
    const char* name;
    const char* value;  // what the option takes, for "NAME needs VALUE"; nullptr: a flag
    bool joined;
    const char* usage;  // its part of the usage line; empty: written inside an earlier row's part
    bool (*apply)(const QString& value, TBatchOptions& options, QString& reason);
};

const TBatchOption kBatchOptions[] = {
    {"-b", nullptr, false, "[-b]", [](const QString&, TBatchOptions& o, QString&) { return o.black = true; }},
    {"-c", nullptr, false, "[-c]", [](const QString&, TBatchOptions& o, QString&) { return o.combine = true; }},
    {"--size", "WIDTHxHEIGHT", true, "[--size WIDTHxHEIGHT]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         static const QRegularExpression form(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})$"));
         const QRegularExpressionMatch m = form.match(value);
         const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
         const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
         if (w < 1 || h < 1 || w > 16384 || h > 16384) {
             reason = QStringLiteral("bad size '%1': WIDTHxHEIGHT, each 1 to 16384").arg(value);
             return false;
         }
         o.size = QSize(w, h);
         return true;
     }},
    {"--summary", nullptr, false, "[--summary]", [](const QString&, TBatchOptions& o, QString&) { return o.summary = true; }},
    {"--threads", "a count from 1 to 1024", false, "[--threads N]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         const int threads = value.toInt(&ok);
         if (!ok || threads < 1 || threads > 1024) {
             reason = QStringLiteral("--threads needs a count from 1 to 1024");
             return false;
         }
         o.threads = threads;
         return true;
     }},
    // The View menu's axis options (ApplyViewFlags).
    {"--log-x", nullptr, false, "[--log-x]", [](const QString&, TBatchOptions& o, QString&) { return o.logX = true; }},
    {"--log-y", nullptr, false, "[--log-y]", [](const QString&, TBatchOptions& o, QString&) { return o.logY = true; }},
    {"--engineering", nullptr, false, "[--engineering]",
     [](const QString&, TBatchOptions& o, QString&) { return o.engineering = true; }},
    {"--units", nullptr, false, "[--units]", [](const QString&, TBatchOptions& o, QString&) { return o.units = true; }},
    {"--png", "a value", true, "[--png FILE.png [--scale S]]",
     [](const QString& value, TBatchOptions& o, QString& reason) { return ParsePicture("--png", value, o.png, reason); }},
    {"--scale", "a value", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         o.pngScale = value.toInt(&ok);
         o.pngScaleGiven = true;
         if (!ok || !picture::ValidScale(o.pngScale)) {
             reason = QStringLiteral("bad scale '%1': 1, 2, 3 or 4").arg(value);
             return false;
         }
         return true;
     }},
    {"--pdf", "a value", true, "[--pdf FILE.pdf]",
     [](const QString& value, TBatchOptions& o, QString& reason) { return ParsePicture("--pdf", value, o.pdf, reason); }},
    {"--measure", "A:B", true, "[--measure A:B [--level L] [--band PCT] [--thresholds LOW:HIGH] [--delay REF]]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!ParsePair(value, o.measureFrom, o.measureTo)) {
             reason = QStringLiteral("bad window '%1': A:B, two numbers").arg(value);
             return false;
         }
         return o.measure = true;
     }},
    {"--level", "a number", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!TryStrToFloat(value.toStdString(), o.level)) {
             reason = QStringLiteral("bad level '%1': a number").arg(value);
             return false;
         }
         return o.levelGiven = true;
     }},
    {"--band", "a percentage", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!TryStrToFloat(value.toStdString(), o.band) || !(o.band >= 0.0) || !std::isfinite(o.band)) {
             reason = QStringLiteral("bad band '%1': a percentage, 0 or more").arg(value);
             return false;
         }
         return o.bandGiven = true;
     }},
    {"--thresholds", "LOW:HIGH", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!ParsePair(value, o.thresholdLow, o.thresholdHigh) || !(o.thresholdLow >= 0.0) ||
             !(o.thresholdLow < o.thresholdHigh) || !(o.thresholdHigh <= 100.0)) {
             reason = QStringLiteral("bad thresholds '%1': LOW:HIGH, 0 <= LOW < HIGH <= 100").arg(value);
             return false;
         }
         return o.thresholdsGiven = true;
     }},
    {"--delay", "a vector name", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (value.isEmpty()) {
             reason = QStringLiteral("--delay needs a vector name");
             return false;
         }
         o.delayReference = value;
         return true;
     }},
    {"--stats", nullptr, false, "[--stats [--limits NAME.MEASURE=LO,HI]... [--percentiles P,...]]",
     [](const QString&, TBatchOptions& o, QString&) { return o.stats = true; }},
    {"--limits", "NAME.MEASURE=LO,HI", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         const qsizetype eq = value.lastIndexOf(u'=');
         const qsizetype dot = eq < 0 ? -1 : value.lastIndexOf(u'.', eq);
         const QStringList ends = eq < 0 ? QStringList() : value.mid(eq + 1).split(u',');
         TBatchOptions::TLimit limit;
         if (dot <= 0 || ends.size() != 2 || !IsMeasurementKey(value.mid(dot + 1, eq - dot - 1)) ||
             !ParseLimit(ends[0], -std::numeric_limits<double>::infinity(), limit.Limits.Lower) ||
             !ParseLimit(ends[1], std::numeric_limits<double>::infinity(), limit.Limits.Upper) ||
             !(limit.Limits.Lower <= limit.Limits.Upper)) {
             reason = QStringLiteral("bad limits '%1': NAME.MEASURE=LO,HI with a measurement's name and LO <= HI "
                                     "(either may be left out)")
                          .arg(value);
             return false;
         }
         limit.Vector = value.left(dot);
         limit.Measure = value.mid(dot + 1, eq - dot - 1);
         o.limits.push_back(limit);
         return true;
     }},
    {"--percentiles", "P,...", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         o.percentiles.clear();
         for (const QString& part : value.split(u',')) {
             double p = 0;
             if (!TryStrToFloat(part.trimmed().toStdString(), p) || !(p >= 0.0 && p <= 100.0)) {
                 reason = QStringLiteral("bad percentiles '%1': numbers from 0 to 100, separated by commas").arg(value);
                 return false;
             }
             o.percentiles.push_back(p);
         }
         return o.percentilesGiven = true;
     }},
    {"--run", "a file name", true, "[--run FILE]...",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (value.isEmpty()) {
             reason = QStringLiteral("--run needs a file name");
             return false;
         }
         o.runFiles << value;
         return true;
     }},
    {"--expr", "NAME=EXPRESSION", true, "[--expr NAME=EXPRESSION]...",
     [](const QString& value, TBatchOptions& o, QString&) {
         o.expressions << value;
         return true;
     }},
    {"--split-header", nullptr, false, "[--split-header]",
     [](const QString&, TBatchOptions& o, QString&) { return o.splitHeader = true; }},
    {"--plot", "a plot number", true, "[--plot N]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         const int plot = value.toInt(&ok);
         if (!ok || plot < 1) {
             reason = QStringLiteral("bad plot '%1': a number from 1").arg(value);
             return false;
         }
         o.plot = plot;
         return true;
     }},
    {"--signals", "a file name", true, "[--signals FILE]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (value.isEmpty()) {
             reason = QStringLiteral("--signals needs a file name");
             return false;
         }
         o.signalSet = value;
         return true;
     }},
    {"--view", "a file name", true, "[--view VIEW.json]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (value.isEmpty()) {
             reason = QStringLiteral("--view needs a file name");
             return false;
         }
         o.view = value;
         return true;
     }},
    {"--compare", "a file name", false, "[--compare OTHER [--abs A] [--rel R] [--tol NAME=A,R]... [--allow-partial]]",
     [](const QString& value, TBatchOptions& o, QString&) {
         o.compareWith = value;
         return true;
     }},
    {"--abs", "a number", false, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         return ParseDefaultTolerance("abs", value, o.tolerances.Defaults.Abs, o, reason);
     }},
    {"--rel", "a number", false, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         return ParseDefaultTolerance("rel", value, o.tolerances.Defaults.Rel, o, reason);
     }},
    {"--tol", "NAME=A,R", false, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         const qsizetype eq = value.lastIndexOf(u'=');
         const QStringList parts = eq < 0 ? QStringList() : value.mid(eq + 1).split(u',');
         TCompareTolerance t;
         if (eq <= 0 || parts.size() != 2 || !ParseTolerance(parts[0], t.Abs) || !ParseTolerance(parts[1], t.Rel)) {
             reason = QStringLiteral("bad tolerance '%1': NAME=A,R with A and R numbers not below 0").arg(value);
             return false;
         }
         o.tolerances.ByName[value.left(eq).toStdString()] = t;
         return o.toleranceGiven = true;
     }},
    {"--allow-partial", nullptr, false, "",
     [](const QString&, TBatchOptions& o, QString&) { return o.allowPartial = true; }},
    {"--add", "a file name", false, "[--add OTHER]...",
     [](const QString& value, TBatchOptions& o, QString&) {
         o.addFiles << value;
         return true;
     }},
    {"--differences", nullptr, false, "[--differences]",
     [](const QString&, TBatchOptions& o, QString&) { return o.differences = true; }},
    {"--envelope", nullptr, false, "[--envelope]",
     [](const QString&, TBatchOptions& o, QString&) { return o.envelope = true; }},
    {"--bands", "PERCENTILES", true, "[--bands P,...]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!ParsePercentiles(value, o.bands)) {
             reason = QStringLiteral("bad bands '%1': percentiles from 0 to 100, separated by commas").arg(value);
             return false;
         }
         return true;
     }},
    {"--spectrum", "A:B", true, "[--spectrum A:B --vector NAME [--window W[,BETA]] [--points N] [--fundamental F] [--harmonics K] [--linear]]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!ParsePair(value, o.spectrumFrom, o.spectrumTo)) {
             reason = QStringLiteral("bad window '%1': A:B, two numbers").arg(value);
             return false;
         }
         return o.spectrum = true;
     }},
    {"--vector", "NAME", true, "",
     [](const QString& value, TBatchOptions& o, QString&) {
         o.vector = value;
         return true;
     }},
    {"--window", "W[,BETA]", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         spectrum::TWindow window;
         if (!spectrum::ParseWindow(value.toStdString(), window)) {
             reason = QStringLiteral("bad window '%1': rect, hann, blackman-harris, flattop or kaiser,BETA").arg(value);
             return false;
         }
         o.window = value;
         return o.spectrumOptionGiven = true;
     }},
    {"--points", "a count", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         o.points = value.toInt(&ok);
         if (!ok || o.points < 16 || o.points > 100000000) {
             reason = QStringLiteral("bad points '%1': a count from 16 to 100000000").arg(value);
             return false;
         }
         return o.spectrumOptionGiven = true;
     }},
    {"--fundamental", "a frequency", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (!TryStrToFloat(value.toStdString(), o.fundamental) || !(o.fundamental > 0.0) ||
             !std::isfinite(o.fundamental)) {
             reason = QStringLiteral("bad fundamental '%1': a frequency above 0").arg(value);
             return false;
         }
         return o.spectrumOptionGiven = true;
     }},
    {"--harmonics", "a count", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         o.harmonics = value.toInt(&ok);
         if (!ok || o.harmonics < 1 || o.harmonics > 100) {
             reason = QStringLiteral("bad harmonics '%1': a count from 1 to 100").arg(value);
             return false;
         }
         return o.spectrumOptionGiven = true;
     }},
    {"--linear", nullptr, false, "",
     [](const QString&, TBatchOptions& o, QString&) { return o.spectrumOptionGiven = o.linear = true; }},
    {"--margins", nullptr, false, "[--margins [--vector NAME]]",
     [](const QString&, TBatchOptions& o, QString&) { return o.margins = true; }},
    {"--meas", "a file name", false, "[--meas FILE]",
     [](const QString& value, TBatchOptions& o, QString&) {
         o.measFile = value;
         return true;
     }},
    {"--out", "a directory", true, "[--out DIR [--formats svg,png,pdf] [--jobs N] FILE...]",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         if (value.isEmpty()) {
             reason = QStringLiteral("--out needs a directory");
             return false;
         }
         o.outDir = value;
         return true;
     }},
    {"--jobs", "a count from 1 to 1024", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         bool ok = false;
         o.jobs = value.toInt(&ok);
         if (!ok || o.jobs < 1 || o.jobs > 1024) {
             reason = QStringLiteral("--jobs needs a count from 1 to 1024");
             return false;
         }
         return true;
     }},
    {"--formats", "a list of svg, png and pdf", true, "",
     [](const QString& value, TBatchOptions& o, QString& reason) {
         o.formats.clear();
         for (const QString& part : value.split(u',')) {
             const QString format = part.trimmed().toLower();
             if (format != QLatin1String("svg") && format != QLatin1String("png") && format != QLatin1String("pdf")) {
                 reason = QStringLiteral("bad formats '%1': svg, png and pdf, separated by commas").arg(value);
                 return false;
             }
             if (!o.formats.contains(format))
                 o.formats << format;
         }
         return true;
     }},
};

}  // namespace

QString BatchUsage()
{
    QString usage = QStringLiteral("usage: zintra-export");
    for (const TBatchOption& option : kBatchOptions) {
        if (*option.usage)
            usage += u' ' + QString::fromLatin1(option.usage);
    }
    return usage + QStringLiteral(" INPUT [OUTPUT.svg]");
}

bool ParseBatchArguments(const QStringList& arguments, TBatchOptions& options, QString& reason)
{
    options = TBatchOptions();
    QStringList files;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (optionsEnd || !a.startsWith(u'-') || a == QLatin1String("-")) {
            files << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        const TBatchOption* found = nullptr;
        QString value;
        for (const TBatchOption& option : kBatchOptions) {
            const QLatin1String name(option.name);
            if (a == name) {
                found = &option;
                if (option.value) {
                    if (++i == arguments.size()) {
                        reason = QStringLiteral("%1 needs %2").arg(name, QLatin1String(option.value));
                        return false;
                    }
                    value = arguments[i];
                }
                break;
            }
            if (option.joined && a.size() > name.size() && a.startsWith(name) && a[name.size()] == u'=') {
                found = &option;
                value = a.mid(name.size() + 1);
                break;
            }
        }
        if (!found) {
            reason = QStringLiteral("unknown option '%1'").arg(a);
            return false;
        }
        if (!found->apply(value, options, reason))
            return false;
        options.optionArguments << a;
        if (found->value && a == QLatin1String(found->name))
            options.optionArguments << value;
    }
    if (options.png.isEmpty() && options.pngScaleGiven &&
        (options.outDir.isEmpty() || !options.formats.contains(QLatin1String("png")))) {
        reason = QStringLiteral("--scale needs --png");
        return false;
    }
    if (options.levelGiven && !options.measure) {
        reason = QStringLiteral("--level needs --measure");
        return false;
    }
    if ((options.bandGiven || options.thresholdsGiven || !options.delayReference.isEmpty()) && !options.measure) {
        reason = QStringLiteral("--band, --thresholds and --delay need --measure");
        return false;
    }
    if (options.stats && !options.measure) {
        reason = QStringLiteral("--stats needs --measure");
        return false;
    }
    if ((!options.limits.empty() || options.percentilesGiven) && !options.stats) {
        reason = QStringLiteral("--limits and --percentiles need --stats");
        return false;
    }
    if (!options.runFiles.isEmpty() && !options.stats && !options.summary) {
        reason = QStringLiteral("--run needs --stats or --summary");
        return false;
    }
    if (options.stats && !options.expressions.isEmpty()) {
        reason = QStringLiteral("--stats measures the runs as they are read: no --expr with it");
        return false;
    }
    if (options.toleranceGiven && options.compareWith.isEmpty() && !options.differences) {
        reason = QStringLiteral("--abs, --rel and --tol need --compare or --differences");
        return false;
    }
    if (options.allowPartial && options.compareWith.isEmpty()) {
        reason = QStringLiteral("--allow-partial needs --compare");
        return false;
    }
    if (!options.compareWith.isEmpty() && !options.expressions.isEmpty()) {
        reason = QStringLiteral("--compare compares the files as they are read: no --expr with it");
        return false;
    }
    if ((options.envelope || !options.bands.empty()) && options.addFiles.isEmpty()) {
        reason = QStringLiteral("--envelope and --bands need --add");
        return false;
    }
    if (options.differences && options.addFiles.isEmpty()) {
        reason = QStringLiteral("--differences needs --add");
        return false;
    }
    if (!options.compareWith.isEmpty() && !options.addFiles.isEmpty()) {
        reason = QStringLiteral("--compare prints its own JSON: no --add with it");
        return false;
    }
    if (!options.compareWith.isEmpty() && (options.measure || options.summary || files.size() > 1 ||
                                            !options.png.isEmpty() || !options.pdf.isEmpty())) {
        reason = QStringLiteral("--compare prints its own JSON: no --measure, --summary, --png, --pdf or OUTPUT with it");
        return false;
    }
    if (options.spectrumOptionGiven && !options.spectrum) {
        reason = QStringLiteral("--window, --points, --fundamental, --harmonics and --linear need --spectrum");
        return false;
    }
    if (options.spectrum && options.vector.isEmpty()) {
        reason = QStringLiteral("--spectrum needs --vector NAME");
        return false;
    }
    if (!options.vector.isEmpty() && !options.spectrum && !options.margins) {
        reason = QStringLiteral("--vector needs --spectrum or --margins");
        return false;
    }
    if ((options.spectrum || options.margins) &&
        (options.spectrum == options.margins || options.measure || options.summary || !options.compareWith.isEmpty())) {
        reason = QStringLiteral("--spectrum and --margins print their own JSON: one of them, no --measure, --summary or --compare with it");
        return false;
    }
    if (options.margins && files.size() > 1) {
        reason = QStringLiteral("--margins writes no OUTPUT");
        return false;
    }
    if (!options.measFile.isEmpty() && options.outDir.isEmpty() &&
        (options.measure || options.summary || !options.compareWith.isEmpty() || options.spectrum || options.margins ||
         files.size() > 1 || !options.png.isEmpty() || !options.pdf.isEmpty())) {
        reason = QStringLiteral("--meas prints its own JSON: no --measure, --summary, --compare, --spectrum, --margins, "
                                "--png, --pdf or OUTPUT with it");
        return false;
    }
    if (!options.outDir.isEmpty()) {
        if (options.view.isEmpty()) {
            reason = QStringLiteral("--out needs --view");
            return false;
        }
        if (!options.compareWith.isEmpty() || options.spectrum || options.margins || options.stats ||
            !options.png.isEmpty() || !options.pdf.isEmpty() || !options.runFiles.isEmpty()) {
            reason = QStringLiteral("--out writes its own files: no --compare, --spectrum, --margins, --stats, --run, --png "
                                    "or --pdf with it");
            return false;
        }
        if (files.isEmpty()) {
            reason = QStringLiteral("--out needs a FILE");
            return false;
        }
        options.inputs = files;
        options.input = files[0];
        return true;
    }
    if (options.formats != QStringList{QStringLiteral("svg")} || options.jobs > 0) {
        reason = QStringLiteral("--formats and --jobs need --out");
        return false;
    }
    if (files.isEmpty() || files.size() > 2) {
        reason = files.isEmpty() ? QStringLiteral("no INPUT") : QStringLiteral("too many file names");
        return false;
    }
    options.input = files[0];
    if (files.size() == 2)
        options.output = files[1];
    return true;
}

namespace {

// After "error": the file the error is about and its line there, each null when not known (and
// both when there is no error).
void WriteErrorPlace(TJson& json, bool error, const TErrorPlace& place)
{
    json.Key("errorFile");
    if (error && !place.File.isEmpty())
        json.Value(place.File);
    else
        json.Null();
    json.Key("errorLine");
    if (error && place.Line > 0)
        json.Value(static_cast<double>(place.Line));
    else
        json.Null();
}

// One vector to measure: its name and columns.
struct TMeasureInput {
    QString Name;
    TValueBuffer X;
    TValueBuffer Y;
    std::size_t Count = 0;
};

// Every vector measured over [from, to], the delay's reference among them.
struct TMeasuredVectors {
    QStringList Names;
    std::vector<TMeasurements> Values;
    std::optional<std::size_t> Reference;
};

// The keys and values of the measurement objects, in their order.
constexpr std::size_t kMeasurementCount = 22;
std::array<std::pair<const char*, double>, kMeasurementCount> MeasurementValues(const TMeasurements& m)
{
    return {{{"atFrom", m.AtFrom},     {"atTo", m.AtTo},   {"delta", m.Delta}, {"min", m.Min},
             {"minAt", m.MinAt},       {"max", m.Max},     {"maxAt", m.MaxAt}, {"peakToPeak", m.PeakToPeak},
             {"integral", m.Integral}, {"mean", m.Mean},   {"rms", m.Rms},     {"rise", m.Rise},
             {"fall", m.Fall},         {"period", m.Period}, {"frequency", m.Frequency},
             {"overshoot", m.Overshoot}, {"undershoot", m.Undershoot}, {"settling", m.Settling},
             {"dutyCycle", m.DutyCycle}, {"slewRise", m.SlewRise}, {"slewFall", m.SlewFall},
             {"crossings", m.Crossings}}};
}

// Measures every vector over [from, to]; on a vector that cannot be measured, or a delay's
// reference that is missing, nothing is measured and measureError says why. Every vector is
// checked before any is measured: one that cannot be measured fails the whole command.
TMeasuredVectors MeasureVectors(const std::vector<TMeasureInput>& inputs, double from, double to,
                                const TBatchOptions& options, QString& measureError)
{
    TMeasuredVectors result;
    std::vector<std::unique_ptr<TMeasureColumn>> columns;
    for (const TMeasureInput& input : inputs) {
        columns.push_back(std::make_unique<TMeasureColumn>(input.X, input.Y, input.Count));
        if (!columns.back()->Ascending() || columns.back()->Count() == 0) {
            measureError = QString::fromLatin1(kNotAscendingMessage);
            return result;
        }
    }
    const std::optional<double> level = options.levelGiven ? std::optional<double>(options.level) : std::nullopt;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        result.Names << inputs[i].Name;
        result.Values.push_back(columns[i]->Measure(
            from, to, TMeasureOptions{level, options.band / 100.0, options.thresholdLow / 100.0, options.thresholdHigh / 100.0}));
    }
    // The delay's reference: the first vector of that name.
    if (!options.delayReference.isEmpty() && !columns.empty()) {
        const qsizetype reference = result.Names.indexOf(options.delayReference);
        if (reference < 0) {
            measureError = QStringLiteral("no vector named '%1' for --delay").arg(options.delayReference);
            return {};
        }
        result.Reference = static_cast<std::size_t>(reference);
    }
    return result;
}

// The measurement objects of --measure, as one array.
void WriteVectorObjects(TJson& json, const TMeasuredVectors& measured)
{
    json.Begin('[');
    for (std::size_t i = 0; i < measured.Values.size(); ++i) {
        const TMeasurements& m = measured.Values[i];
        json.Begin('{');
        json.Key("index");
        json.Value(static_cast<int>(i));
        json.Key("name");
        json.Value(measured.Names[static_cast<qsizetype>(i)]);
        for (const auto& [key, value] : MeasurementValues(m)) {
            json.Key(key);
            json.Value(value);
        }
        if (measured.Reference) {
            json.Key("delay");
            json.Value(MeasureDelay(m, measured.Values[*measured.Reference]));
        }
        json.End('}');
    }
    json.End(']');
}

void WriteMeasure(TJson& json, const TForm1& form, const TBatchOptions& options, const QString& loadError,
                  QString& measureError, const TErrorPlace& loadErrorPlace)
{
    // The window: ordered, then clamped to the X range of the longest vector (the first column).
    double from = std::min(options.measureFrom, options.measureTo);
    double to = std::max(options.measureFrom, options.measureTo);
    const TFastLineSeries* longest = nullptr;
    for (const TFastLineSeries* series : form.VectorSeries)
        if (!longest || series->Count() > longest->Count())
            longest = series;
    if (loadError.isEmpty() && longest && longest->Count() > 0) {
        const TMeasureColumn column(longest->XValues().Buffer(), longest->YValues().Buffer(),
                                    static_cast<std::size_t>(longest->Count()));
        if (column.Ascending())
            column.Clamp(from, to);
        else
            measureError = QString::fromLatin1(kNotAscendingMessage);
    }
    TMeasuredVectors measured;
    if (loadError.isEmpty() && measureError.isEmpty()) {
        std::vector<TMeasureInput> inputs;
        for (qsizetype k = 0; k < form.VectorSeries.size(); ++k) {
            const TFastLineSeries* series = form.VectorSeries[k];
            inputs.push_back({form.YNames.value(k, series->LegendTitle()), series->XValues().Buffer(),
                              series->YValues().Buffer(), static_cast<std::size_t>(series->Count())});
        }
        measured = MeasureVectors(inputs, from, to, options, measureError);
    }
    json.Begin('{');
    json.Key("from");
    json.Value(from);
    json.Key("to");
    json.Value(to);
    json.Key("vectors");
    WriteVectorObjects(json, measured);
    json.Key("error");
    const QString error = !loadError.isEmpty() ? loadError : measureError;
    if (error.isEmpty())
        json.Null();
    else
        json.Value(error);
    WriteErrorPlace(json, !loadError.isEmpty(), loadErrorPlace);
    json.End('}');
}

void WriteError(TJson& json, const QString& error)
{
    json.Key("error");
    if (error.isEmpty())
        json.Null();
    else
        json.Value(error);
}

bool IsMeasurementKey(const QString& name)
{
    if (name == QLatin1String("delay"))
        return true;
    const auto values = MeasurementValues(TMeasurements{});
    return std::any_of(values.begin(), values.end(), [&](const auto& value) { return name == QLatin1String(value.first); });
}

// A number's shortest text that reads back to it, as a key ("5", "2.5").
QString ShortestText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

TReadOptions BatchReadOptions(const TBatchOptions& options)
{
    TReadOptions read;
    read.Threads = options.threads;
    read.SplitHeaderNames = options.splitHeader;
    read.NoVectorIsError = true;
    return read;
}

void WriteStatistics(TJson& json, const TRunStatistics& s, const std::vector<double>& percents)
{
    json.Begin('{');
    json.Key("count");
    json.Value(static_cast<double>(s.Count));
    json.Key("missing");
    json.Value(static_cast<double>(s.Missing));
    const std::pair<const char*, double> values[] = {{"mean", s.Mean}, {"sd", s.Sd}, {"min", s.Min}, {"max", s.Max}};
    for (const auto& [key, value] : values) {
        json.Key(key);
        json.Value(value);
    }
    json.Key("percentiles");
    json.Begin('{');
    for (std::size_t p = 0; p < percents.size(); ++p) {
        json.Key(ShortestText(percents[p]));
        json.Value(s.Percentiles[p]);
    }
    json.End('}');
    json.Key("yield");
    if (s.Yield)
        json.Value(*s.Yield);
    else
        json.Null();
    json.End('}');
}

// --measure --stats: every run of the set measured as --measure measures a file, and the
// statistics of each vector's measurements over the runs. error: the set's load errors on
// entry (the runs that loaded are measured all the same), else the first found here.
QByteArray RunStatsJson(const TRunSet& set, const TBatchOptions& options, QString& error)
{
    // The window ordered, then clamped to the X range all runs together cover.
    double from = std::min(options.measureFrom, options.measureTo);
    double to = std::max(options.measureFrom, options.measureTo);
    double first = std::numeric_limits<double>::infinity();
    double last = -first;
    for (const TRun& run : set.Runs)
        if (run.Table && !run.Table->Columns.empty() && !run.Table->Columns[0]->empty()) {
            first = std::min(first, run.Table->Columns[0]->front());
            last = std::max(last, run.Table->Columns[0]->back());
        }
    if (first <= last) {
        from = std::clamp(from, first, last);
        to = std::clamp(to, first, last);
    }
    const int runs = static_cast<int>(set.Runs.size());
    std::vector<TMeasuredVectors> measured(set.Runs.size());
    std::vector<QString> runErrors(set.Runs.size());
    Tasks::ParallelFor(runs, [&](int r) {
        const TRun& run = set.Runs[static_cast<std::size_t>(r)];
        std::vector<TMeasureInput> inputs;
        for (int k = 0; run.Table && k < run.Table->VectorCount(); ++k)
            inputs.push_back({run.YNames.value(k), run.Table->Columns[0], run.Table->Columns[static_cast<std::size_t>(k) + 1],
                              static_cast<std::size_t>(run.Table->Counts[static_cast<std::size_t>(k)])});
        measured[static_cast<std::size_t>(r)] = MeasureVectors(inputs, from, to, options, runErrors[static_cast<std::size_t>(r)]);
    });
    for (int r = 0; r < runs && error.isEmpty(); ++r)
        if (!runErrors[static_cast<std::size_t>(r)].isEmpty())
            error = set.Runs[static_cast<std::size_t>(r)].Label + QStringLiteral(": ") + runErrors[static_cast<std::size_t>(r)];

    // One column of values over the runs per vector (the first of each name) and measurement.
    const TRunVectorPairs pairs = PairRunVectors(set);
    for (const TBatchOptions::TLimit& limit : options.limits)
        if (error.isEmpty() && !pairs.Names.contains(limit.Vector))
            error = QStringLiteral("no vector named '%1' for --limits").arg(limit.Vector);
    std::vector<const char*> keys;
    for (const auto& value : MeasurementValues(TMeasurements{}))
        keys.push_back(value.first);
    if (!options.delayReference.isEmpty())
        keys.push_back("delay");
    std::vector<std::size_t> vectors;
    for (qsizetype v = 0; v < pairs.Names.size(); ++v)
        if (pairs.Names.indexOf(pairs.Names[v]) == v)
            vectors.push_back(static_cast<std::size_t>(v));
    std::vector<std::vector<double>> columns;
    std::vector<std::optional<TRunLimits>> limits;
    for (const std::size_t v : vectors) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            std::vector<double>& column = columns.emplace_back(set.Runs.size(), std::numeric_limits<double>::quiet_NaN());
            for (std::size_t r = 0; r < set.Runs.size(); ++r) {
                const int j = pairs.Pairs[v][r];
                const TMeasuredVectors& m = measured[r];
                if (j < 0 || static_cast<std::size_t>(j) >= m.Values.size())
                    continue;
                const TMeasurements& values = m.Values[static_cast<std::size_t>(j)];
                column[r] = k < kMeasurementCount ? MeasurementValues(values)[k].second
                                   : MeasureDelay(values, m.Values[*m.Reference]);
            }
            std::optional<TRunLimits>& limit = limits.emplace_back();
            for (const TBatchOptions::TLimit& l : options.limits)
                if (l.Vector == pairs.Names[static_cast<qsizetype>(v)] && l.Measure == QLatin1String(keys[k]))
                    limit = l.Limits;
        }
    }
    const std::vector<TRunStatistics> stats = RunStatisticsOfEach(columns, options.percentiles, limits);

    TJson json;
    json.Begin('{');
    json.Key("from");
    json.Value(from);
    json.Key("to");
    json.Value(to);
    json.Key("runs");
    json.Begin('[');
    for (std::size_t r = 0; r < set.Runs.size(); ++r) {
        const TRun& run = set.Runs[r];
        json.Begin('{');
        json.Key("run");
        json.Value(static_cast<int>(r) + 1);
        json.Key("label");
        json.Value(run.Label);
        json.Key("parameters");
        json.Begin('{');
        for (const TRunParameter& p : run.Parameters) {
            json.Key(p.Name);
            json.Value(p.Value);
        }
        json.End('}');
        json.Key("vectors");
        WriteVectorObjects(json, measured[r]);
        json.End('}');
    }
    json.End(']');
    json.Key("statistics");
    json.Begin('{');
    std::size_t c = 0;
    for (const std::size_t v : vectors) {
        json.Key(pairs.Names[static_cast<qsizetype>(v)]);
        json.Begin('{');
        for (const char* key : keys) {
            json.Key(key);
            WriteStatistics(json, stats[c++], options.percentiles);
        }
        json.End('}');
    }
    json.End('}');
    WriteError(json, error);
    json.End('}');
    return json.text;
}

// --summary's "runs": per file its run count and labels; empty (no member) for one file of
// one run, so that the summary of a plain file stays as it was.
QByteArray RunsListJson(const QStringList& files, int plot)
{
    std::vector<QStringList> runs;
    for (const QString& file : files)
        runs.push_back(RunLabelsOf(file, plot));
    if (files.size() == 1 && runs.front().size() <= 1)
        return {};
    TJson json;
    json.Begin('[');
    for (std::size_t f = 0; f < runs.size(); ++f) {
        const QString& file = files[static_cast<qsizetype>(f)];
        const QStringList& labels = runs[f];
        json.Begin('{');
        json.Key("file");
        json.Value(file);
        json.Key("count");
        json.Value(static_cast<int>(labels.size()));
        json.Key("labels");
        json.Begin('[');
        for (const QString& label : labels)
            json.Value(label);
        json.End(']');
        json.End('}');
    }
    json.End(']');
    return json.text;
}

// The vector of that name, or -1.
int VectorNamed(const TForm1& form, const QString& name)
{
    for (int k = 0; k < form.VectorSeries.size(); ++k)
        if (form.YNames.value(k, form.VectorSeries[k]->LegendTitle()) == name)
            return k;
    return -1;
}

// --spectrum: the metrics of one record, computed as the window's Tools|Spectrum… does.
// error: the load's on entry, else the first found here.
QByteArray SpectrumJson(const TForm1& form, const TBatchOptions& options, TSpectrumRequest& request, QString& error)
{
    TJson json;
    json.Begin('{');
    json.Key("spectrum");
    const int k = error.isEmpty() ? VectorNamed(form, options.vector) : -1;
    if (error.isEmpty() && k < 0)
        error = QStringLiteral("no vector named '%1'").arg(options.vector);
    spectrum::TRecordResult r;
    spectrum::TRecordOptions& ro = request.Options;
    request.Vector = options.vector;
    request.From = options.spectrumFrom;
    request.To = options.spectrumTo;
    if (error.isEmpty()) {
        spectrum::ParseWindow(options.window.toStdString(), ro.Spectrum.Window);
        request.WindowTitle = WindowTitle(ro.Spectrum.Window.Kind);
        ro.Spectrum.Fundamental = options.fundamental;
        ro.Spectrum.Harmonics = options.harmonics;
        ro.Points = static_cast<std::size_t>(options.points);
        ro.Linear = options.linear;
        r = AnalyseRequest(*form.VectorSeries[k], request);
        error = QString::fromStdString(r.Error);
    }
    if (!error.isEmpty()) {
        json.Null();
        WriteError(json, error);
        json.End('}');
        return json.text;
    }
    const spectrum::TSpectrumResult& s = r.Spectrum;
    json.Begin('{');
    json.Key("vector");
    json.Value(options.vector);
    json.Key("from");
    json.Value(r.From);
    json.Key("to");
    json.Value(r.To);
    json.Key("points");
    json.Value(static_cast<double>(s.Points));
    json.Key("window");
    json.Value(QString::fromStdString(spectrum::WindowName(ro.Spectrum.Window.Kind)));
    if (ro.Spectrum.Window.Kind == spectrum::TWindowKind::Kaiser) {
        json.Key("beta");
        json.Value(ro.Spectrum.Window.Beta);
    }
    json.Key("interpolation");
    json.Value(options.linear ? QStringLiteral("linear") : QStringLiteral("hermite"));
    const std::pair<const char*, double> values[] = {
        {"fundamental", s.Fundamental}, {"thd", s.Thd},   {"thdPercent", s.ThdPercent},
        {"snr", s.Snr},                 {"sinad", s.Sinad}, {"sfdr", s.Sfdr},
        {"enob", s.Enob},               {"noiseFloor", s.NoiseFloor}, {"resamplingFloor", r.ResamplingFloor},
        {"spurFrequency", s.SpurFrequency}};
    for (const auto& [key, value] : values) {
        json.Key(key);
        json.Value(value);
    }
    json.Key("signalBins");
    json.Value(s.SignalBins);
    json.Key("dcBins");
    json.Value(s.DcBins);
    json.Key("harmonicBins");
    json.Value(s.HarmonicBins);
    json.Key("folded");
    json.Value(s.Folded);
    json.Key("harmonics");
    json.Begin('[');
    for (const spectrum::THarmonic& h : s.HarmonicList) {
        json.Begin('{');
        json.Key("order");
        json.Value(h.Order);
        json.Key("frequency");
        json.Value(h.Frequency);
        json.Key("level");
        json.Value(h.Level);
        json.End('}');
    }
    json.End(']');
    json.End('}');
    WriteError(json, {});
    json.End('}');
    return json.text;
}

// OUTPUT.svg of --spectrum: the spectrum panel alone, made and written as the window makes and
// exports it.
int WriteSpectrumPanel(TForm1& form, const TSpectrumRequest& request, const QString& fileName, QByteArray& out,
                       QByteArray& err)
{
    QString error;
    TChart* chart = form.Spectrum().Panels() ? form.Spectrum().Panels()->Open(request, error) : nullptr;
    if (!chart) {
        err += (error + '\n').toUtf8();
        return 1;
    }
    LayOutPanels(form);
    const svg::TPanelResult result =
        svg::WritePanelFile(fileName, [chart](svg::TLineOut& line) { svg::WriteChartDocument(*chart, line); });
    if (result.outcome != svg::TPanelOutcome::Written) {
        err += QByteArray::fromStdString(result.error) + '\n';
        return 1;
    }
    out += (fileName + '\n').toUtf8();
    return 0;
}

// --margins: the AC sweep's gain in dB (db(NAME), else 20 log10 mag(NAME)) and phase ph(NAME).
QByteArray MarginsJson(const TForm1& form, const TBatchOptions& options, QString& error)
{
    TJson json;
    json.Begin('{');
    json.Key("margins");
    const TAcMarginsResult result = AcMarginsOf(
        form.YNames, [&form](int k) -> const TFastLineSeries* { return form.VectorSeries.value(k); }, options.vector);
    const QString name = result.Name;
    const spectrum::TMargins& m = result.Margins;
    if (error.isEmpty())
        error = result.Error;
    if (!error.isEmpty()) {
        json.Null();
    } else {
        json.Begin('{');
        json.Key("vector");
        json.Value(name);
        const std::pair<const char*, double> values[] = {
            {"dcGain", m.DcGain},         {"bandwidth3dB", m.Bandwidth3dB}, {"unityGain", m.UnityGain},
            {"phaseMargin", m.PhaseMargin}, {"phaseCrossover", m.PhaseCrossover}, {"gainMargin", m.GainMargin}};
        for (const auto& [key, value] : values) {
            json.Key(key);
            json.Value(value);
        }
        json.End('}');
    }
    WriteError(json, error);
    json.End('}');
    return json.text;
}

}  // namespace

QByteArray BatchMeasure(const TForm1& form, const TBatchOptions& options, const QString& error, QString& measureError,
                        const TErrorPlace& errorPlace)
{
    TJson json;
    WriteMeasure(json, form, options, error, measureError, errorPlace);
    return json.text;
}

QByteArray BatchSummary(const TForm1& form, const QString& error, const QByteArray& measure, const TErrorPlace& errorPlace,
                        const QByteArray& runs, bool complete)
{
    TJson json;
    json.Begin('{');
    // The file's vector count n, fixed by line 2: the loader sizes the name lists by it before it
    // reads a name, so it holds also when a header name stops the load before any series exists.
    json.Key("vectors");
    json.Value(static_cast<int>(form.YNames.size()));
    json.Key("combined");
    json.Value(form.CombineVectors);
    json.Key("panels");
    json.Begin('[');
    for (const TChart* chart : form.Charts)
        WritePanel(json, form, *chart);
    json.End(']');
    if (!runs.isEmpty()) {
        json.Key("runs");
        json.RawValue(runs);
    }
    if (!measure.isEmpty()) {
        json.Key("measure");
        json.RawValue(measure);
    }
    if (form.ComputedVectors().Count() > 0) {
        json.Key("computed");
        json.Begin('[');
        for (int k = 0; k < form.VectorSeries.size(); ++k) {
            const qsizetype nans = form.ComputedVectors().NanCount(k);
            if (nans < 0)
                continue;
            json.Begin('{');
            json.Key("index");
            json.Value(k);
            json.Key("name");
            json.Value(form.YNames.value(k));
            json.Key("expression");
            json.Value(form.ComputedVectors().Expression(k));
            json.Key("count");
            json.Value(form.VectorSeries[k]->Count());
            json.Key("nanCount");
            json.Value(static_cast<double>(nans));
            json.End('}');
        }
        json.End(']');
    }
    // A raw file a simulator is still writing: the whole points there are, and this says so.
    json.Key("complete");
    json.Value(complete);
    json.Key("error");
    if (error.isEmpty())
        json.Null();
    else
        json.Value(error);
    WriteErrorPlace(json, !error.isEmpty(), errorPlace);
    json.End('}');
    return json.text;
}

int BatchCompare(const TBatchOptions& options, QByteArray& out, QByteArray& err)
{
    TJson json;
    json.Begin('{');
    json.Key("first");
    json.Value(options.input);
    json.Key("other");
    json.Value(options.compareWith);
    auto fail = [&](const QString& error, const TErrorPlace& place = {}) {
        json.Key("error");
        json.Value(error);
        WriteErrorPlace(json, true, place);
        json.Key("pass");
        json.Value(false);
        json.End('}');
        out += json.text + '\n';
        err += (error + '\n').toUtf8();
        return 1;
    };
    TCompareRun first;
    TCompareRun other;
    TReadOptions read;
    read.NoVectorIsError = true;
    read.Threads = options.threads;
    read.SplitHeaderNames = options.splitHeader;
    QString error;
    const int plot = options.plot - 1;  // -1: the last
    if (!first.Load(options.input, read, error, plot))
        return fail(error, first.ErrorPlace());
    if (!other.Load(options.compareWith, read, error, plot))
        return fail(error, other.ErrorPlace());
    const QString mismatch = FirstColumnMismatch(first.Columns(), other.Columns());
    if (!mismatch.isEmpty())
        return fail(mismatch);

    const TRunMatch match = MatchRuns(first.Columns(), other.Columns());
    bool pass = true;
    json.Key("vectors");
    json.Begin('[');
    for (const TRunPair& pair : match.Pairs) {
        const TRunVector& a = first.Columns().Vectors[static_cast<std::size_t>(pair.First)];
        const TRunVector& b = other.Columns().Vectors[static_cast<std::size_t>(pair.Other)];
        const TCompareTolerance tolerance = options.tolerances.For(pair.Name.toStdString());
        const TCurveComparison r = CompareCurves(a.X, a.Y, b.X, b.Y, tolerance);
        // A run that stopped early is compared on the overlap only: that is no pass for the
        // whole run unless asked for.
        const bool partial = r.Ordered && r.Overlaps &&
                             (a.X.front() != b.X.front() || a.X.back() != b.X.back());
        const bool pairPass = r.Pass() && (!partial || options.allowPartial);
        pass = pass && pairPass;
        json.Begin('{');
        json.Key("name");
        json.Value(pair.Name);
        json.Key("points");
        json.Begin('[');
        json.Value(static_cast<double>(a.X.size()));
        json.Value(static_cast<double>(b.X.size()));
        json.End(']');
        json.Key("overlap");
        if (r.Overlaps) {
            json.Begin('[');
            json.Value(r.From);
            json.Value(r.To);
            json.End(']');
        } else {
            json.Null();
        }
        json.Key("maxAbsDiff");
        json.Value(r.MaxAbsDiff);
        json.Key("at");
        json.Value(r.At);
        json.Key("maxRelDiff");
        json.Value(r.MaxRelDiff);
        json.Key("tolerance");
        json.Begin('[');
        json.Value(tolerance.Abs);
        json.Value(tolerance.Rel);
        json.End(']');
        json.Key("failures");
        json.Value(static_cast<double>(r.Failures));
        json.Key("firstFailureAt");
        if (r.Failures > 0)
            json.Value(r.FirstFailureAt);
        else
            json.Null();
        if (!r.Ordered || !r.Overlaps) {
            json.Key("error");
            json.Value(!r.Ordered ? QStringLiteral("X values not ascending") : QStringLiteral("X ranges do not overlap"));
        } else if (partial && !options.allowPartial) {
            json.Key("error");
            json.Value(QStringLiteral("X ranges differ: only their overlap was compared"));
        }
        json.Key("pass");
        json.Value(pairPass);
        json.End('}');
    }
    json.End(']');
    json.Key("missing");
    json.Begin('[');
    for (const QString& name : match.Missing)
        json.Value(name);
    json.End(']');
    // Nothing compared is no pass: the files share no vector.
    if (match.Pairs.empty()) {
        pass = false;
        json.Key("error");
        json.Value(QStringLiteral("no vector is in both files"));
    }
    json.Key("pass");
    json.Value(pass);
    json.End('}');
    out += json.text + '\n';
    return pass ? 0 : 3;
}

namespace {

// The results of the statements in text (read from source) run on the loaded table, as one JSON
// array in line order. error: the first statement that cannot be read (its line and column), or
// that text holds none; failed: a result outside its limits (or has none to hold them to).
QByteArray MeasArray(const TForm1& form, const QString& text, const QString& source, QString& error, bool& failed)
{
    const TMeasProgram program = ParseMeasurements(text);
    std::vector<TMeasResult> results;
    const std::shared_ptr<const TDataTable> table = form.Table();
    if (table)
        results = RunMeasurements(program, MeasDataOf(*table));
    TJson json;
    json.Begin('[');
    for (const TMeasResult& r : results) {
        json.Begin('{');
        json.Key("name");
        json.Value(r.Name);
        json.Key("line");
        json.Value(r.Line);
        json.Key("value");
        if (r.Value)
            json.Value(*r.Value);
        else
            json.Null();
        WriteError(json, r.Error);
        if (r.HasLimits()) {
            for (const auto& [key, limit] : {std::pair{"lo", r.Low}, std::pair{"hi", r.High}}) {
                json.Key(key);
                if (limit)
                    json.Value(*limit);
                else
                    json.Null();
            }
            json.Key("pass");
            json.Value(r.Pass());
            failed = failed || !r.Pass();
        }
        json.End('}');
    }
    json.End(']');
    if (!program.Errors.empty())
        error = QStringLiteral("%1: %2").arg(source, program.Errors.front().Text());
    if (error.isEmpty() && results.empty() && table)
        error = QStringLiteral("%1 holds no .meas statement").arg(source);
    return json.text;
}

// The command on a hidden window of its own.
// --meas: the statements of a file run on the loaded table, one entry per statement in line
// order. Exit 1 when the load fails, the file cannot be read or a statement cannot be; else 3
// when a result is outside its limits (or has none to hold them to), else 0.
int MeasJson(const TForm1& form, const TBatchOptions& options, QString error, QByteArray& out)
{
    QByteArray results;
    bool failed = false;
    if (error.isEmpty()) {
        QFile file(options.measFile);
        if (!file.open(QIODevice::ReadOnly))
            error = QStringLiteral("Cannot open file ") + options.measFile;
        else
            results = MeasArray(form, QString::fromUtf8(file.readAll()), options.measFile, error, failed);
    }
    TJson json;
    json.Begin('{');
    json.Key("meas");
    if (results.isEmpty())
        json.Null();
    else
        json.RawValue(results);
    WriteError(json, error);
    json.End('}');
    out += json.text + '\n';
    return !error.isEmpty() ? 1 : failed ? 3 : 0;
}

// The load and all that follows it before any output: the options, the file, the computed
// vectors, the signal set, the added runs and the saved view, then the layout of a paint.
// applied: what the view left unapplied, when one was applied.
void PrepareForm(TForm1& form, const TBatchOptions& options, QString& error, TErrorPlace& errorPlace,
                 std::optional<TViewApplied>& applied)
{
    form.FormCreate({});  // the defaults of start-up; the options and the load follow as there
    form.StartBlack = options.black;
    form.CombineVectors = options.combine;
    form.SplitHeaderNames = options.splitHeader;
    if (options.plot > 0)
        form.Formats()->ChoosePlot(options.input, options.plot - 1);
    ApplyViewFlags(form, options);
    form.ReadOptions.Threads = options.threads;
    form.ReadOptions.NoVectorIsError = true;
    SizeClientArea(form, options.size);

    // A plot the file lacks is an error, not its last plot: its headers are counted first (their
    // data skipped). The first plot exists in every raw file that has one.
    if (options.plot > 1 && IsSpiceRawFile(options.input)) {
        const int count = static_cast<int>(ListSpiceRawPlots(options.input).size());
        if (count > 0 && options.plot > count) {
            error = MissingPlotMessage(options.input, options.plot - 1, count);
            errorPlace = {options.input, 0};
        }
    }
    if (error.isEmpty()) {
        try {
            TTextFile file;
            file.Open(options.input);
            form.LoadCSVFile(file);
            file.Close();
        } catch (const EInOutError&) {
            error = QStringLiteral("Cannot open file ") + options.input;
            errorPlace = {options.input, 0};
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
            errorPlace = ErrorPlaceOf(e).value_or(TErrorPlace{options.input, 0});
        }
    }
    // The computed vectors, in order, once the file is in.
    for (qsizetype i = 0; error.isEmpty() && i < options.expressions.size(); ++i) {
        const QString& definition = options.expressions[i];
        QString name, expression, reason;
        try {
            if (!SplitDefinition(definition, name, expression, reason))
                error = QStringLiteral("--expr: ") + reason;
            else
                form.ComputedVectors().Add(name, expression);
        } catch (const std::exception& e) {
            error = QStringLiteral("--expr '%1': %2").arg(definition, QString::fromUtf8(e.what()));
        }
    }
    // Only the vectors of the signal set are drawn, as File|Load signal set… shows them.
    if (error.isEmpty() && !options.signalSet.isEmpty() && !form.Signals().LoadSignalSet(options.signalSet)) {
        error = QStringLiteral("Cannot open file ") + options.signalSet;
        errorPlace = {options.signalSet, 0};
    }
    // The added runs and their differences, as the window's File|Add file to compare… and
    // Tools|Show differences make them.
    for (qsizetype i = 0; error.isEmpty() && i < options.addFiles.size(); ++i) {
        error = form.Compare().AddFile(options.addFiles[i]);
        errorPlace = {options.addFiles[i], 0};
    }
    // The envelope and bands of the runs, as View|Envelope over runs and View|Percentile bands.
    if (error.isEmpty() && (options.envelope || !options.bands.empty())) {
        form.CompareBands().SetPercentiles(options.bands);
        form.CompareBands().EnvelopeAction()->setChecked(options.envelope);
        form.CompareBands().BandsAction()->setChecked(!options.bands.empty());
    }
    if (error.isEmpty() && options.differences) {
        form.Compare().SetTolerances(options.tolerances);
        form.Compare().DifferencesAction()->setChecked(true);
    }
    // A saved view, applied as File|Apply view… applies it in the window.
    if (error.isEmpty() && !options.view.isEmpty()) {
        const TViewFileResult result = ApplyViewFile(form.ViewsHost(), options.view);
        if (!result.error.isEmpty()) {
            error = result.error;
            errorPlace = {options.view, 0};
        } else {
            applied = result.applied;
        }
    }
    form.FormResize();
    LayOutPanels(form);
}

int RunOnForm(TForm1& form, const TBatchOptions& options, QByteArray& out, QByteArray& err)
{
    QString error;
    TErrorPlace errorPlace;  // the file an error is about, and its line when known
    std::optional<TViewApplied> applied;
    PrepareForm(form, options, error, errorPlace, applied);
    if (applied)
        out += ViewJson(options.view, *applied) + '\n';

    if (!options.measFile.isEmpty())
        return MeasJson(form, options, error, out);
    if (options.spectrum || options.margins) {
        TSpectrumRequest request;
        out += (options.spectrum ? SpectrumJson(form, options, request, error) : MarginsJson(form, options, error)) + '\n';
        if (!error.isEmpty())
            return 1;
        return options.spectrum && !options.output.isEmpty() ? WriteSpectrumPanel(form, request, options.output, out, err) : 0;
    }

    QByteArray measure;
    QString measureError;
    if (options.measure && options.stats) {
        // The set is read on its own: every run, where the window shows one plot.
        const TRunSet set = LoadRunFiles(QStringList{options.input} + options.runFiles, BatchReadOptions(options),
                                         options.plot - 1);
        for (const QString& note : set.Notes)
            err += ("note: " + note + '\n').toUtf8();
        QStringList errors;
        for (const TRunFileError& e : set.Errors)
            errors << e.Message;
        measureError = errors.join(QStringLiteral("; "));
        measure = RunStatsJson(set, options, measureError);
    } else if (options.measure) {
        measure = BatchMeasure(form, options, error, measureError, errorPlace);
    }
    if (options.summary)
        out += BatchSummary(form, error, measure, errorPlace,
                            RunsListJson(QStringList{options.input} + options.runFiles, options.plot - 1),
                            WrittenWhole(options.input, options.plot - 1)) + '\n';
    else if (options.measure)
        out += measure + '\n';
    if (!error.isEmpty() || !measureError.isEmpty()) {
        if (!options.summary && !options.measure)
            err += (error + '\n').toUtf8();
        return 1;
    }
    const int pictures = WriteBatchPictures(form, options, out, err);
    if (options.output.isEmpty())
        return pictures;

    QStringList failed;
    QStringList written;
    try {
        written = form.WriteAllChartsSVG(options.output, &failed);
    } catch (const std::exception& e) {
        err += QString::fromUtf8(e.what()).toUtf8() + '\n';
        return 1;
    }
    for (const QString& path : written)
        out += (path + '\n').toUtf8();
    for (qsizetype i = 0; i < failed.size(); ++i)
        err += "Error writing SVG file.\n";
    return failed.isEmpty() ? pictures : 1;
}

// One file of --out: its JSON line, and whether it failed or a result failed its limits.
struct TFileOutcome {
    QByteArray line;
    bool failed = false;
    bool failedLimits = false;
};

QByteArray FileLine(const QString& file, const QByteArray& summary, const QByteArray& measure, const QByteArray& meas,
                    const QStringList& missing, const QString& error)
{
    TJson json;
    json.Begin('{');
    json.Key("file");
    json.Value(file);
    for (const auto& [key, value] : {std::pair{"summary", &summary}, std::pair{"measure", &measure}, std::pair{"meas", &meas}}) {
        json.Key(key);
        if (value->isEmpty())
            json.Null();
        else
            json.RawValue(*value);
    }
    json.Key("missing");
    json.Begin('[');
    for (const QString& name : missing)
        json.Value(name);
    json.End(']');
    WriteError(json, error);
    json.End('}');
    return json.text;
}

// The outputs of the form's file in folder, each as Output writes it: written first into the
// temporary folder temporary inside it, then renamed in, so each output file is complete or
// absent. One such folder serves all the files a process writes: one made and removed per
// file would have the processes sharing folder wait on its lock, twice a file. The message
// when one could not be written, else empty.
QString WriteFileOutputs(TForm1& form, const TBatchOptions& options, const QString& folder, const QTemporaryDir& temporary,
                         const QString& base)
{
    if (!temporary.isValid())
        return QStringLiteral("Cannot write in %1").arg(folder);
    QStringList written;
    const auto target = [&](const char* suffix) { return temporary.filePath(base + QLatin1String(suffix)); };
    if (options.formats.contains(QLatin1String("svg"))) {
        QStringList failed;
        try {
            written << form.WriteAllChartsSVG(target(".svg"), &failed);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        if (!failed.isEmpty())
            return QStringLiteral("Error writing SVG file %1").arg(QFileInfo(failed.front()).fileName());
    }
    if (options.formats.contains(QLatin1String("png"))) {
        const QString error = picture::WriteGridPng(form.PictureGrid(), target(".png"), options.pngScale);
        if (!error.isEmpty())
            return error;
        written << target(".png");
    }
    if (options.formats.contains(QLatin1String("pdf"))) {
        const QString error = picture::WriteGridPdf(form.PictureGrid(), target(".pdf"));
        if (!error.isEmpty())
            return error;
        written << target(".pdf");
    }
    for (const QString& path : written) {
        // A rename would put a plain file in place of a device or a named pipe of that name
        // (as root, even of /dev/null): those are refused, as Output refuses them.
        const QString into = QDir(folder).filePath(QFileInfo(path).fileName());
        const std::filesystem::file_status status = std::filesystem::symlink_status(QFile::encodeName(into).toStdString());
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status))
            return QStringLiteral("Cannot write %1: it is not a plain file").arg(into);
        std::error_code code;
        std::filesystem::rename(QFile::encodeName(path).toStdString(), QFile::encodeName(into).toStdString(), code);
        if (code)
            return QStringLiteral("Cannot write %1: %2").arg(QDir(folder).filePath(QFileInfo(path).fileName()),
                                                            QString::fromStdString(code.message()));
    }
    return {};
}

// One file of --out in this process, on a hidden window of its own.
TFileOutcome RunOneFile(const TBatchOptions& shared, const QString& input, const QString& base,
                        const QTemporaryDir& temporary)
{
    TBatchOptions options = shared;
    options.input = input;
    TForm1 form(nullptr, TForm1::TUse::Batch);
    QString error;
    TErrorPlace errorPlace;
    std::optional<TViewApplied> applied;
    PrepareForm(form, options, error, errorPlace, applied);

    QByteArray measure;
    if (options.measure) {
        QString measureError;
        measure = BatchMeasure(form, options, error, measureError, errorPlace);
        if (error.isEmpty())
            error = measureError;
    }
    const QByteArray summary = options.summary ? BatchSummary(form, error, {}, errorPlace) : QByteArray();
    // The statements of --meas, else those the view keeps.
    QByteArray meas;
    bool failedLimits = false;
    if (error.isEmpty()) {
        QString text;
        QString source = options.measFile;
        if (!options.measFile.isEmpty()) {
            QFile file(options.measFile);
            if (file.open(QIODevice::ReadOnly))
                text = QString::fromUtf8(file.readAll());
            else
                error = QStringLiteral("Cannot open file ") + options.measFile;
        } else {
            QFile file(options.view);
            if (file.open(QIODevice::ReadOnly)) {
                const TSavedViewReading reading = ReadSavedView(file.readAll());
                if (reading.view)
                    text = reading.view->meas;
            }
            source = options.view;
        }
        if (error.isEmpty() && !text.isEmpty())
            meas = MeasArray(form, text, source, error, failedLimits);
    }
    if (error.isEmpty())
        error = WriteFileOutputs(form, options, options.outDir, temporary, base);
    TFileOutcome outcome;
    outcome.failed = !error.isEmpty();
    outcome.failedLimits = failedLimits;
    outcome.line = FileLine(input, summary, measure, meas, applied ? applied->missing : QStringList(), error);
    return outcome;
}

// Whether a file's line says it failed, and whether a result of its "meas" failed its limits.
TFileOutcome OutcomeOfLine(const QByteArray& line)
{
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    TFileOutcome outcome;
    outcome.line = line;
    outcome.failed = object.isEmpty() || !object.value(QStringLiteral("error")).isNull();
    for (const QJsonValue& result : object.value(QStringLiteral("meas")).toArray())
        outcome.failedLimits = outcome.failedLimits || result.toObject().value(QStringLiteral("pass")) == QJsonValue(false);
    return outcome;
}

// Whether folder is a directory a file can be made in (tried, as permissions alone do not say
// so for every user).
bool WritableDirectory(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return false;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zintra-XXXXXX")));
    return probe.open();
}

// The work of --out cut up: the files that clash with an earlier one, and the shares of the
// others, the first run by this process, each other by a process of the program of its own.
struct TFilesPlan {
    std::vector<QString> bases;
    std::vector<QString> clash;
    std::vector<std::vector<int>> shares;
    int threads = 0;  // the cores of each share
};

// A file's part of its share's time: a small file's cost is mostly the window's layout and
// drawing, the same for all; its bytes add the parse.
constexpr qint64 kFileFixedBytes = 64 * 1024;

// The cores the task pool is made with (Tasks::Concurrency()), known before it is made.
int PoolConcurrency()
{
    const long cores = std::max(1u, std::thread::hardware_concurrency());
    long concurrency = std::max(1L, cores - 1) + 1;
    if (const char* share = std::getenv(Tasks::kThreadsVariable)) {
        const long n = std::strtol(share, nullptr, 10);
        if (n >= 1 && n <= 1024)
            concurrency = n;
    }
    return static_cast<int>(concurrency);
}

// cores: Tasks::Concurrency(), or what it will be.
TFilesPlan PlanFiles(const TBatchOptions& options, bool processes, int cores)
{
    TFilesPlan plan;
    const int count = static_cast<int>(options.inputs.size());
    // Two files of one name would write the same outputs: the later ones fail.
    plan.bases.resize(static_cast<std::size_t>(count));
    plan.clash.resize(static_cast<std::size_t>(count));
    std::vector<int> todo;
    for (int i = 0; i < count; ++i) {
        plan.bases[i] = QFileInfo(options.inputs[i]).completeBaseName();
        for (int j = 0; j < i && plan.clash[i].isEmpty(); ++j)
            if (plan.bases[j] == plan.bases[i] && plan.clash[j].isEmpty())
                plan.clash[i] = QStringLiteral("%1 and %2 have the same name: their outputs would be one")
                                    .arg(options.inputs[j], options.inputs[i]);
        if (plan.clash[i].isEmpty())
            todo.push_back(i);
    }
    const int jobs = processes ? std::min(count, options.jobs > 0 ? options.jobs : cores) : 1;
    const int shares = std::max(1, std::min(jobs, static_cast<int>(todo.size())));
    plan.threads = std::max(1, cores / std::max(1, jobs));
    plan.shares.resize(static_cast<std::size_t>(shares));
    if (shares == 1) {
        plan.shares[0] = todo;
        return plan;
    }
    // The largest first, each to the share with the least so far: the shares end together
    // though the files differ in size. Each share keeps the order the files were given in.
    std::vector<std::pair<qint64, int>> weights;
    for (const int i : todo)
        weights.push_back({QFileInfo(options.inputs[i]).size() + kFileFixedBytes, i});
    std::stable_sort(weights.begin(), weights.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<qint64> load(static_cast<std::size_t>(shares), 0);
    for (const auto& [weight, i] : weights) {
        const auto least = std::min_element(load.begin(), load.end()) - load.begin();
        load[least] += weight;
        plan.shares[least].push_back(i);
    }
    for (std::vector<int>& share : plan.shares)
        std::sort(share.begin(), share.end());
    return plan;
}

// A share of --out's files in a process of the program of its own, one after the other there.
// A process costs tens of milliseconds to start (the platform and its fonts), many times a
// small file's run, so each takes a share of the files rather than one.
struct TFilesProcess {
    std::unique_ptr<QProcess> process;
    QStringList inputs;
    QString outFile;
    QString errFile;
};

}  // namespace

// Its streams go to files: a pipe nobody reads while this process runs its own share would
// hold up a child that prints more than the pipe holds.
struct TBatchChildren {
    TFilesPlan plan;
    QTemporaryDir streams;
    std::vector<TFilesProcess> processes;  // for plan.shares[1], [2], ...
};

namespace {

void StartFilesProcesses(TBatchChildren& children, const QString& program, const TBatchOptions& options)
{
    const TFilesPlan& plan = children.plan;
    QStringList common = options.optionArguments;
    if (options.threads == 0)
        common << QStringLiteral("--threads") << QString::number(plan.threads);
    common << QStringLiteral("--jobs") << QStringLiteral("1") << QStringLiteral("--");
    // Its pool on its share of the cores too: a pool of one per core in each process would have
    // its idle workers spin against the other processes' work.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(Tasks::kThreadsVariable), QString::number(plan.threads));
    for (std::size_t s = 1; s < plan.shares.size(); ++s) {
        TFilesProcess child;
        for (const int i : plan.shares[s])
            child.inputs << options.inputs[i];
        child.process = std::make_unique<QProcess>();
        child.process->setProcessEnvironment(environment);
        if (children.streams.isValid()) {
            child.outFile = children.streams.filePath(QStringLiteral("%1.out").arg(s));
            child.errFile = children.streams.filePath(QStringLiteral("%1.err").arg(s));
            child.process->setStandardOutputFile(child.outFile);
            child.process->setStandardErrorFile(child.errFile);
        }
        child.process->start(program, common + child.inputs);
        children.processes.push_back(std::move(child));
    }
}

QByteArray ReadStream(QProcess& process, const QString& file, QProcess::ProcessChannel channel)
{
    if (file.isEmpty()) {
        process.setReadChannel(channel);
        return process.readAll();
    }
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a share's process once it has ended, one per file in order.
std::vector<TFileOutcome> FinishFilesProcess(TFilesProcess& child, QByteArray& err)
{
    QProcess& process = *child.process;
    process.waitForFinished(-1);
    err += ReadStream(process, child.errFile, QProcess::StandardError);
    const QList<QByteArray> lines = ReadStream(process, child.outFile, QProcess::StandardOutput).split('\n');
    // Not started, crashed or killed: no line of its can be trusted.
    const bool ended = process.exitStatus() == QProcess::NormalExit && process.error() == QProcess::UnknownError;
    std::vector<TFileOutcome> outcomes;
    for (qsizetype i = 0; i < child.inputs.size(); ++i) {
        if (i < lines.size() && !lines[i].isEmpty() && ended) {
            outcomes.push_back(OutcomeOfLine(lines[i]));
            continue;
        }
        const QString why = ended ? QStringLiteral("exit %1").arg(process.exitCode()) : process.errorString();
        outcomes.push_back({FileLine(child.inputs[i], {}, {}, {}, {},
                                     QStringLiteral("the run of %1 ended without its result (%2)").arg(child.inputs[i], why)),
                            true, false});
    }
    return outcomes;
}

}  // namespace

void TBatchChildrenDeleter::operator()(TBatchChildren* children) const
{
    delete children;
}

TBatchChildrenPtr StartBatchFiles(const QStringList& arguments, const QString& program)
{
    TBatchOptions options;
    QString reason;
    if (program.isEmpty() || !ParseBatchArguments(arguments, options, reason) || options.outDir.isEmpty() ||
        !WritableDirectory(options.outDir))
        return {};
    TBatchChildrenPtr children(new TBatchChildren);
    children->plan = PlanFiles(options, true, PoolConcurrency());
    if (children->plan.shares.size() < 2)
        return {};
    // This process's pool not yet made, it is made for its share of the cores too: idle
    // workers that stay awake after each paint of its own share would take the other
    // processes' cores.
    qputenv(Tasks::kThreadsVariable, QByteArray::number(children->plan.threads));
    StartFilesProcesses(*children, program, options);
    return children;
}

int RunBatchFiles(const TBatchOptions& options, const QString& program, QByteArray& out, QByteArray& err,
                  TBatchChildren* started)
{
    if (!WritableDirectory(options.outDir)) {
        err += QStringLiteral("zintra-export: %1 is not a writable directory\n").arg(options.outDir).toUtf8();
        return 2;
    }
    const int count = static_cast<int>(options.inputs.size());
    // The windows of a process live on its one main thread, so the other shares go to
    // processes of their own, each parsing on its share of the cores, while this one runs the
    // first share itself.
    TBatchChildren here;
    TBatchChildren& children = started ? *started : here;
    if (!started) {
        here.plan = PlanFiles(options, !program.isEmpty(), Tasks::Concurrency());
        StartFilesProcesses(here, program, options);
    }
    const TFilesPlan& plan = children.plan;
    std::vector<TFileOutcome> outcomes(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (!plan.clash[i].isEmpty())
            outcomes[i] = {FileLine(options.inputs[i], {}, {}, {}, {}, plan.clash[i]), true, false};
    TBatchOptions own = options;
    if (own.threads == 0 && plan.shares.size() > 1)
        own.threads = plan.threads;
    if (!plan.shares[0].empty()) {
        const QTemporaryDir temporary(QDir(options.outDir).filePath(QStringLiteral(".zintra-XXXXXX")));
        for (const int i : plan.shares[0])
            outcomes[i] = RunOneFile(own, options.inputs[i], plan.bases[i], temporary);
    }
    for (std::size_t s = 1; s < plan.shares.size(); ++s) {
        const std::vector<TFileOutcome> done = FinishFilesProcess(children.processes[s - 1], err);
        for (std::size_t k = 0; k < done.size(); ++k)
            outcomes[plan.shares[s][k]] = done[k];
    }
    // Now, not by a destructor: the process that started the children ends without running them.
    children.streams.remove();
    int failed = 0;
    int failedLimits = 0;
    for (int i = 0; i < count; ++i) {
        out += outcomes[i].line + '\n';
        failed += outcomes[i].failed ? 1 : 0;
        failedLimits += outcomes[i].failedLimits ? 1 : 0;
    }
    TJson json;
    json.Begin('{');
    json.Key("files");
    json.Value(count);
    json.Key("failed");
    json.Value(failed);
    json.Key("failedLimits");
    json.Value(failedLimits);
    json.End('}');
    out += json.text + '\n';
    return failed > 0 ? 1 : failedLimits > 0 ? 3 : 0;
}

int RunBatch(const QStringList& arguments, QByteArray& out, QByteArray& err, std::unique_ptr<TForm1>* keep,
             TBatchChildren* started)
{
    TBatchOptions options;
    QString reason;
    if (!ParseBatchArguments(arguments, options, reason)) {
        err += ("zintra-export: " + reason + '\n' + BatchUsage() + '\n').toUtf8();
        return 2;
    }

    if (!options.compareWith.isEmpty())
        return BatchCompare(options, out, err);
    if (!options.outDir.isEmpty()) {
        // Several files run in processes of this program when it is zintra-export.
        const QString self = QCoreApplication::applicationFilePath();
        return RunBatchFiles(options, QFileInfo(self).fileName() == QLatin1String("zintra-export") ? self : QString(),
                             out, err, started);
    }

    auto form = std::make_unique<TForm1>(nullptr, TForm1::TUse::Batch);
    const int code = RunOnForm(*form, options, out, err);
    if (keep)
        *keep = std::move(form);
    return code;
}
