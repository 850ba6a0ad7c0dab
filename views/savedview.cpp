/*
 * Turns a saved view into JSON text and back. Writing builds the object tree from the panels, runs
 * and spectra outwards. Reading checks the syntax and the version first, then takes each value
 * through small typed helpers that throw EBadKey with the value's full path; ReadSavedView catches
 * it and returns the error without a view. Keys the reader does not know are no error:
 * TObjectReader collects their paths for the caller. The name tables serve both directions, and
 * for legend places, dashes and periods the position in the table gives the stored number, so
 * their order must not change.
 */
#include "views/savedview.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace {

// TLegendPlace's values in order, by the names the JSON gives them.
const char* const kLegendPlaces[] = {"right", "topLeft", "topRight", "bottomLeft", "bottomRight"};
// Qt::PenStyle's values 1 ... 5, by their names in the JSON.
const char* const kDashes[] = {"solid", "dash", "dot", "dashDot", "dashDotDot"};
// A spectrum's record: as chosen, or cut to whole odd or prime periods of the fundamental.
const char* const kPeriods[] = {"asChosen", "wholeOdd", "wholePrime"};
// Unlike the other tables, a spectrum stores the name itself and not its index. ReadSpectrum falls
// back to entry 1, "hann", so that position matters.
const char* const kWindows[] = {"rect", "hann", "blackman-harris", "flattop", "kaiser"};

// JSON has no NaN or infinity, so these are written as null, just as an unset value is.
// OptionalNumber reads null back as unset.
QJsonValue Number(std::optional<double> value)
{
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonObject PanelObject(const TSavedPanel& panel)
{
    QJsonObject object;
    object[QStringLiteral("vectors")] = QJsonArray::fromStringList(panel.vectors);
    object[QStringLiteral("reversed")] = panel.reversed;
    object[QStringLiteral("logY")] = panel.logY;
    // A number outside the table is written as entry 0, "right", instead of indexing past the end.
    const bool known = panel.legendPlace >= 0 && panel.legendPlace < int(std::size(kLegendPlaces));
    object[QStringLiteral("legend")] =
        QJsonObject{{QStringLiteral("visible"), panel.legendVisible},
                    {QStringLiteral("place"), QString::fromLatin1(kLegendPlaces[known ? panel.legendPlace : 0])}};
    QJsonArray styles;
    for (const TSavedStyle& style : panel.styles) {
        // Pen styles count from 1 and the table from 0: dash 2 takes kDashes[1], "dash". A value
        // such as 0 or 6 is written as "solid".
        const bool knownDash = style.dash >= 1 && style.dash <= int(std::size(kDashes));
        styles.append(QJsonObject{{QStringLiteral("vector"), style.vector},
                                  {QStringLiteral("colour"), style.colour},
                                  {QStringLiteral("width"), style.width},
                                  {QStringLiteral("dash"), QString::fromLatin1(kDashes[knownDash ? style.dash - 1 : 0])},
                                  {QStringLiteral("markers"), style.markers}});
    }
    object[QStringLiteral("styles")] = styles;
    if (panel.zoom) {
        object[QStringLiteral("zoom")] = QJsonObject{{QStringLiteral("xMin"), panel.zoom->xMinimum},
                                                     {QStringLiteral("xMax"), panel.zoom->xMaximum},
                                                     {QStringLiteral("yMin"), panel.zoom->yMinimum},
                                                     {QStringLiteral("yMax"), panel.zoom->yMaximum}};
    } else {
        // The key is written even without a zoom; ReadPanel treats null and a missing key alike.
        object[QStringLiteral("zoom")] = QJsonValue::Null;
    }
    return object;
}

QJsonObject RunsObject(const TSavedRuns& runs)
{
    QJsonArray percentiles;
    for (const double p : runs.percentiles)
        percentiles.append(p);
    QJsonObject object{{QStringLiteral("hidden"), QJsonArray::fromStringList(runs.hidden)},
                       {QStringLiteral("highlighted"), QJsonArray::fromStringList(runs.highlighted)},
                       {QStringLiteral("envelope"), runs.envelope},
                       {QStringLiteral("bands"), runs.bands},
                       {QStringLiteral("percentiles"), percentiles}};
    // Left out when empty, which reads back the same, since String gives an empty string for a
    // missing key.
    if (!runs.colourBy.isEmpty())
        object[QStringLiteral("colourBy")] = runs.colourBy;
    return object;
}

QJsonObject SpectrumObject(const TSavedSpectrum& spectrum)
{
    // Same guard as for the legend place: a number outside 0 to 2 is written as "asChosen".
    const bool known = spectrum.periods >= 0 && spectrum.periods < int(std::size(kPeriods));
    return QJsonObject{{QStringLiteral("vector"), spectrum.vector},
                       {QStringLiteral("from"), spectrum.from},
                       {QStringLiteral("to"), spectrum.to},
                       {QStringLiteral("cursors"), spectrum.cursors},
                       {QStringLiteral("window"), spectrum.window},
                       {QStringLiteral("beta"), spectrum.beta},
                       {QStringLiteral("points"), spectrum.points},
                       {QStringLiteral("fundamental"), spectrum.fundamental},
                       {QStringLiteral("harmonics"), spectrum.harmonics},
                       {QStringLiteral("fold"), spectrum.fold},
                       {QStringLiteral("linear"), spectrum.linear},
                       {QStringLiteral("periods"), QString::fromLatin1(kPeriods[known ? spectrum.periods : 0])}};
}

// Reads an object's known keys through the reader and lists the others under prefix.
class TObjectReader {
public:
    // Keeps references to the object and to the unknown list, so both must outlive the reader.
    // This is why callers hold a nested object in a named local before building a reader on it.
    TObjectReader(const QJsonObject& object, QString prefix, QStringList& unknown)
        : m_object(object), m_prefix(std::move(prefix)), m_unknown(unknown) {}
    // The listing happens on destruction, when the keys asked for are complete. The unknown list
    // is therefore not final until the reader has gone out of scope, and a nested reader reports
    // before the one around it.
    ~TObjectReader()
    {
        for (auto it = m_object.begin(); it != m_object.end(); ++it)
            if (!m_known.contains(it.key()))
                m_unknown.append(m_prefix + it.key());
    }
    // Asking for a key is what makes it known, whether or not it is present. A missing key gives
    // an undefined value, which the helpers below tell apart from a wrong kind.
    QJsonValue operator[](const char* key)
    {
        const QString name = QString::fromLatin1(key);
        m_known.insert(name);
        return m_object.value(name);
    }
    const QString& Prefix() const { return m_prefix; }

private:
    const QJsonObject& m_object;
    QString m_prefix;
    QStringList& m_unknown;
    QSet<QString> m_known;
};

// A value of the wrong kind is an error: a view that says something else than it seems to
// must not be applied half.
struct EBadKey {
    // Full path of the value, such as panels[0].styles[2].dash, as it is shown in the error text.
    QString key;
};

// Missing and null both mean false. There is no conversion: the number 1 or the string "true"
// throws.
bool Bool(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined() || value.isNull())
        return false;
    if (!value.isBool())
        throw EBadKey{key};
    return value.toBool();
}

// Keeps "not given" apart from zero: null or a missing key gives nullopt, while 0 is a value.
std::optional<double> OptionalNumber(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isDouble())
        throw EBadKey{key};
    return value.toDouble();
}

// For numbers that must be there: a missing key is undefined, hence not a double, and throws just
// as null does.
double Number(const QJsonValue& value, const QString& key)
{
    if (!value.isDouble())
        throw EBadKey{key};
    return value.toDouble();
}

// A missing key and an empty string look the same to the caller, so callers with a required or a
// defaulted name test for empty.
QString String(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        throw EBadKey{key};
    return value.toString();
}

QJsonArray Array(const QJsonValue& value, const QString& key)
{
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw EBadKey{key};
    return value.toArray();
}

// Stricter than the helpers above: missing or null throws too. Callers test an optional part for
// both before coming here, whereas an array element has to be an object.
QJsonObject Object(const QJsonValue& value, const QString& key)
{
    if (!value.isObject())
        throw EBadKey{key};
    return value.toObject();
}

// The prefix ends in a dot, for example "panels[2].", and is put before each key so that errors
// and unknown keys carry the full path. Optional parts that are missing leave the defaults of
// TSavedPanel in place.
TSavedPanel ReadPanel(const QJsonObject& object, const QString& prefix, QStringList& unknown)
{
    TSavedPanel panel;
    TObjectReader read(object, prefix, unknown);
    const QJsonArray vectors = Array(read["vectors"], prefix + QStringLiteral("vectors"));
    for (qsizetype i = 0; i < vectors.size(); ++i)
        panel.vectors.append(String(vectors[i], prefix + QStringLiteral("vectors[%1]").arg(i)));
    panel.reversed = Bool(read["reversed"], prefix + QStringLiteral("reversed"));
    panel.logY = Bool(read["logY"], prefix + QStringLiteral("logY"));
    const QJsonValue legend = read["legend"];
    if (!legend.isUndefined() && !legend.isNull()) {
        const QString legendPrefix = prefix + QStringLiteral("legend.");
        const QJsonObject legendObject = Object(legend, prefix + QStringLiteral("legend"));
        TObjectReader readLegend(legendObject, legendPrefix, unknown);
        const QJsonValue visible = readLegend["visible"];
        // A legend without "visible" is shown. An explicit null differs: it goes through Bool and
        // gives false.
        panel.legendVisible = visible.isUndefined() || Bool(visible, legendPrefix + QStringLiteral("visible"));
        const QString place = String(readLegend["place"], legendPrefix + QStringLiteral("place"));
        if (!place.isEmpty()) {
            // The search value is a std::string so that the table entries are compared by their
            // text; two char pointers would be compared by address.
            const auto* found = std::find(std::begin(kLegendPlaces), std::end(kLegendPlaces), place.toStdString());
            if (found == std::end(kLegendPlaces))
                throw EBadKey{legendPrefix + QStringLiteral("place")};
            // The distance from the table's start is the stored value: "topRight" gives 2.
            panel.legendPlace = int(found - std::begin(kLegendPlaces));
        }
    }
    const QJsonArray styles = Array(read["styles"], prefix + QStringLiteral("styles"));
    for (qsizetype i = 0; i < styles.size(); ++i) {
        const QString stylePrefix = prefix + QStringLiteral("styles[%1]").arg(i);
        const QJsonObject styleObject = Object(styles[i], stylePrefix);
        TObjectReader readStyle(styleObject, stylePrefix + QLatin1Char('.'), unknown);
        TSavedStyle style;
        style.vector = String(readStyle["vector"], stylePrefix + QStringLiteral(".vector"));
        style.colour = String(readStyle["colour"], stylePrefix + QStringLiteral(".colour"));
        // An empty name is no valid colour, so a style has to give one; the other style keys may
        // be left out.
        if (!QColor::isValidColorName(style.colour))
            throw EBadKey{stylePrefix + QStringLiteral(".colour")};
        const QJsonValue width = readStyle["width"];
        // Only a missing width keeps the default; null goes on to Number and throws.
        if (!width.isUndefined()) {
            const double w = Number(width, stylePrefix + QStringLiteral(".width"));
            // Checked as a double before the cast to int: 3 passes, while 2.5 and 11 are refused.
            // The negated form of the range test would also refuse a NaN.
            if (!(w >= 1 && w <= 10) || w != std::floor(w))  // as Trace style… offers
                throw EBadKey{stylePrefix + QStringLiteral(".width")};
            style.width = int(w);
        }
        const QString dash = String(readStyle["dash"], stylePrefix + QStringLiteral(".dash"));
        if (!dash.isEmpty()) {
            const auto* found = std::find(std::begin(kDashes), std::end(kDashes), dash.toStdString());
            if (found == std::end(kDashes))
                throw EBadKey{stylePrefix + QStringLiteral(".dash")};
            // Reverses the shift in PanelObject: "dot" is found at index 2 and stored as 3.
            style.dash = int(found - std::begin(kDashes)) + 1;
        }
        style.markers = Bool(readStyle["markers"], stylePrefix + QStringLiteral(".markers"));
        panel.styles.append(style);
    }
    const QJsonValue zoom = read["zoom"];
    if (!zoom.isUndefined() && !zoom.isNull()) {
        const QString zoomPrefix = prefix + QStringLiteral("zoom.");
        const QJsonObject zoomObject = Object(zoom, prefix + QStringLiteral("zoom"));
        TObjectReader readZoom(zoomObject, zoomPrefix, unknown);
        // Once a zoom is given, all four limits are required. The panel receives the range only
        // after the last one has been read.
        TSavedRange range;
        range.xMinimum = Number(readZoom["xMin"], zoomPrefix + QStringLiteral("xMin"));
        range.xMaximum = Number(readZoom["xMax"], zoomPrefix + QStringLiteral("xMax"));
        range.yMinimum = Number(readZoom["yMin"], zoomPrefix + QStringLiteral("yMin"));
        range.yMaximum = Number(readZoom["yMax"], zoomPrefix + QStringLiteral("yMax"));
        panel.zoom = range;
    }
    return panel;
}

// Each element is checked under its own path, such as runs.hidden[1], so the error points at the
// exact entry. A missing list comes back empty.
QStringList Strings(const QJsonValue& value, const QString& key)
{
    QStringList strings;
    const QJsonArray array = Array(value, key);
    for (qsizetype i = 0; i < array.size(); ++i)
        strings.append(String(array[i], key + QStringLiteral("[%1]").arg(i)));
    return strings;
}

// A whole number from low to high, or fallback when the key is left out.
int Count(const QJsonValue& value, const QString& key, int low, int high, int fallback)
{
    // Only a missing key takes the fallback; null reaches Number and throws.
    if (value.isUndefined())
        return fallback;
    const double n = Number(value, key);
    // The range is tested before the cast, since converting a double that does not fit an int is
    // undefined. For harmonics (1 to 100, fallback 6), 8 passes, 0 and 6.5 throw, and a missing
    // key gives 6.
    if (!(n >= low && n <= high) || n != std::floor(n))
        throw EBadKey{key};
    return int(n);
}

// The index of name among names, or fallback when it is left out; a name not among them is an error.
template <std::size_t N>
int Named(const QString& name, const char* const (&names)[N], const QString& key, int fallback)
{
    // Empty stands for "left out" because String has already turned a missing key or null into an
    // empty string.
    if (name.isEmpty())
        return fallback;
    // N is deduced from the array, so the table itself must be passed, not a pointer to it. In
    // kPeriods, "wholePrime" gives 2.
    const auto* found = std::find(std::begin(names), std::end(names), name.toStdString());
    if (found == std::end(names))
        throw EBadKey{key};
    return int(found - std::begin(names));
}

TSavedRuns ReadRuns(const QJsonObject& object, QStringList& unknown)
{
    TSavedRuns runs;
    // The prefix is fixed because a view holds a single runs object, unlike panels and spectra,
    // which are numbered.
    TObjectReader read(object, QStringLiteral("runs."), unknown);
    runs.hidden = Strings(read["hidden"], QStringLiteral("runs.hidden"));
    runs.highlighted = Strings(read["highlighted"], QStringLiteral("runs.highlighted"));
    runs.envelope = Bool(read["envelope"], QStringLiteral("runs.envelope"));
    runs.bands = Bool(read["bands"], QStringLiteral("runs.bands"));
    runs.colourBy = String(read["colourBy"], QStringLiteral("runs.colourBy"));
    const QJsonArray percentiles = Array(read["percentiles"], QStringLiteral("runs.percentiles"));
    for (qsizetype i = 0; i < percentiles.size(); ++i) {
        const QString key = QStringLiteral("runs.percentiles[%1]").arg(i);
        const double p = Number(percentiles[i], key);
        // Both ends are allowed, and fractions too. The values keep the order of the file, with
        // any duplicates.
        if (!(p >= 0 && p <= 100))
            throw EBadKey{key};
        runs.percentiles.append(p);
    }
    return runs;
}

TSavedSpectrum ReadSpectrum(const QJsonObject& object, const QString& prefix, QStringList& unknown)
{
    TSavedSpectrum spectrum;
    TObjectReader read(object, prefix, unknown);
    // Builds the path for errors: with the prefix "spectra[0].", the name "from" becomes
    // spectra[0].from.
    const auto key = [&](const char* name) { return prefix + QLatin1String(name); };
    spectrum.vector = String(read["vector"], key("vector"));
    // String alone would let a missing vector through as empty, so the requirement is enforced
    // here.
    if (spectrum.vector.isEmpty())
        throw EBadKey{key("vector")};
    spectrum.from = Number(read["from"], key("from"));
    spectrum.to = Number(read["to"], key("to"));
    spectrum.cursors = Bool(read["cursors"], key("cursors"));
    const QString window = String(read["window"], key("window"));
    // Goes from name to index and back to a name: this refuses an unknown window and fills in
    // "hann" for a missing one, so the result is one of the table's entries.
    spectrum.window = QString::fromLatin1(kWindows[Named(window, kWindows, key("window"), 1)]);
    spectrum.beta = OptionalNumber(read["beta"], key("beta")).value_or(0.0);
    // The upper limit fits a 32-bit int, so the cast in Count cannot overflow.
    spectrum.points = Count(read["points"], key("points"), 0, 100000000, 0);
    spectrum.fundamental = OptionalNumber(read["fundamental"], key("fundamental")).value_or(0.0);
    spectrum.harmonics = Count(read["harmonics"], key("harmonics"), 1, 100, 6);
    const QJsonValue fold = read["fold"];
    // On unless the file says otherwise, like the legend's "visible": a missing key gives true,
    // null gives false.
    spectrum.fold = fold.isUndefined() || Bool(fold, key("fold"));
    spectrum.linear = Bool(read["linear"], key("linear"));
    spectrum.periods = Named(String(read["periods"], key("periods")), kPeriods, key("periods"), 0);
    return spectrum;
}

}  // namespace

// Runs, spectra and the missing list are written only when there is something in them; the other
// keys are written each time. QJsonObject keeps its keys sorted, so the order of the assignments
// here does not show in the text.
QByteArray WriteSavedView(const TSavedView& view, const QStringList& missing)
{
    QJsonObject root;
    root[QStringLiteral("version")] = TSavedView::kVersion;
    root[QStringLiteral("options")] = QJsonObject{{QStringLiteral("logX"), view.logX},
                                                  {QStringLiteral("engineering"), view.engineering},
                                                  {QStringLiteral("linkX"), view.linkX},
                                                  {QStringLiteral("scheme"), view.black ? QStringLiteral("black")
                                                                                        : QStringLiteral("white")}};
    root[QStringLiteral("combined")] = view.combined;
    QJsonArray panels;
    for (const TSavedPanel& panel : view.panels)
        panels.append(PanelObject(panel));
    root[QStringLiteral("panels")] = panels;
    // An unset cursor becomes null through the Number overload for optionals.
    root[QStringLiteral("cursors")] = QJsonObject{{QStringLiteral("A"), Number(view.cursorA)},
                                                  {QStringLiteral("B"), Number(view.cursorB)}};
    QJsonArray computed;
    // An array of name and expression pairs, not one object keyed by name, so that the order
    // survives and a repeated name does not replace an earlier one.
    for (const auto& [name, expression] : view.computed)
        computed.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("expression"), expression}});
    root[QStringLiteral("computed")] = computed;
    root[QStringLiteral("meas")] = view.meas;
    if (view.runs)
        root[QStringLiteral("runs")] = RunsObject(*view.runs);
    if (!view.spectra.isEmpty()) {
        QJsonArray spectra;
        for (const TSavedSpectrum& spectrum : view.spectra)
            spectra.append(SpectrumObject(spectrum));
        root[QStringLiteral("spectra")] = spectra;
    }
    if (!missing.isEmpty())
        root[QStringLiteral("missing")] = QJsonArray::fromStringList(missing);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Reports failure through the error field, not by throwing. The steps depend on each other: the
// syntax, then an object with a version, then the version's value, and only then the contents.
TSavedViewReading ReadSavedView(const QByteArray& json)
{
    TSavedViewReading reading;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reading.error = QStringLiteral("The view is not JSON: %1 at character %2")
                            .arg(parseError.errorString())
                            .arg(parseError.offset);
        return reading;
    }
    if (!document.isObject() || !document.object().contains(QStringLiteral("version"))) {
        reading.error = QStringLiteral("The file is no view: it has no \"version\"");
        return reading;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    // Accepts a whole number from 1 up, so "1" as a string, 0 and 1.5 are refused. There is no
    // upper bound: keys added by a higher version end up in the unknown list.
    if (!version.isDouble() || version.toDouble() != std::floor(version.toDouble()) || version.toDouble() < 1) {
        // A QJsonDocument holds only an array or an object, so the value is wrapped in an array
        // and the brackets are cut off again: the string "x" is written as ["x"] and shown as "x"
        // with its quotes.
        reading.error = QStringLiteral("The view's version %1 is not one this program reads (it writes %2)")
                            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{version}).toJson(QJsonDocument::Compact)
                                                       .mid(1).chopped(1)))
                            .arg(TSavedView::kVersion);
        return reading;
    }
    try {
        TSavedView view;
        QStringList unknown;
        {
            // The enclosing block ends this reader's life before the unknown list is moved into
            // the result; otherwise its destructor would append to a list already moved from.
            TObjectReader read(root, QString(), unknown);
            // The value was checked above; it is asked for only so that the key counts as known.
            read["version"];
            read["missing"];  // written by an earlier apply; says nothing of the view itself
            const QJsonValue options = read["options"];
            if (!options.isUndefined() && !options.isNull()) {
                const QJsonObject optionsObject = Object(options, QStringLiteral("options"));
                TObjectReader readOptions(optionsObject, QStringLiteral("options."), unknown);
                view.logX = Bool(readOptions["logX"], QStringLiteral("options.logX"));
                view.engineering = Bool(readOptions["engineering"], QStringLiteral("options.engineering"));
                view.linkX = Bool(readOptions["linkX"], QStringLiteral("options.linkX"));
                const QString scheme = String(readOptions["scheme"], QStringLiteral("options.scheme"));
                // A missing scheme is allowed and leaves black off, just as "white" does.
                if (!scheme.isEmpty() && scheme != QLatin1String("white") && scheme != QLatin1String("black"))
                    throw EBadKey{QStringLiteral("options.scheme")};
                view.black = scheme == QLatin1String("black");
            }
            view.combined = Bool(read["combined"], QStringLiteral("combined"));
            const QJsonArray panels = Array(read["panels"], QStringLiteral("panels"));
            for (qsizetype i = 0; i < panels.size(); ++i) {
                const QString prefix = QStringLiteral("panels[%1]").arg(i);
                // The element's own error uses panels[2], its members use the prefix with the dot.
                // The temporary object lives until ReadPanel returns, which covers the reader
                // built on it.
                view.panels.append(ReadPanel(Object(panels[i], prefix), prefix + QLatin1Char('.'), unknown));
            }
            const QJsonValue cursors = read["cursors"];
            if (!cursors.isUndefined() && !cursors.isNull()) {
                const QJsonObject cursorsObject = Object(cursors, QStringLiteral("cursors"));
                TObjectReader readCursors(cursorsObject, QStringLiteral("cursors."), unknown);
                // Null or a missing key leaves the cursor unset, matching what WriteSavedView puts
                // out for one.
                view.cursorA = OptionalNumber(readCursors["A"], QStringLiteral("cursors.A"));
                view.cursorB = OptionalNumber(readCursors["B"], QStringLiteral("cursors.B"));
            }
            const QJsonArray computed = Array(read["computed"], QStringLiteral("computed"));
            for (qsizetype i = 0; i < computed.size(); ++i) {
                const QString prefix = QStringLiteral("computed[%1]").arg(i);
                const QJsonObject object = Object(computed[i], prefix);
                TObjectReader readComputed(object, prefix + QLatin1Char('.'), unknown);
                // The braces evaluate from left to right, so when both values are of the wrong
                // kind the name is the one reported.
                view.computed.append({String(readComputed["name"], prefix + QStringLiteral(".name")),
                                      String(readComputed["expression"], prefix + QStringLiteral(".expression"))});
            }
            view.meas = String(read["meas"], QStringLiteral("meas"));
            const QJsonValue runs = read["runs"];
            // Absent or null leaves view.runs unset, so WriteSavedView leaves the key out again;
            // an empty object gives a set value with defaults.
            if (!runs.isUndefined() && !runs.isNull())
                view.runs = ReadRuns(Object(runs, QStringLiteral("runs")), unknown);
            const QJsonArray spectra = Array(read["spectra"], QStringLiteral("spectra"));
            for (qsizetype i = 0; i < spectra.size(); ++i) {
                const QString prefix = QStringLiteral("spectra[%1]").arg(i);
                view.spectra.append(ReadSpectrum(Object(spectra[i], prefix), prefix + QLatin1Char('.'), unknown));
            }
        }
        // Reached only when nothing has thrown, so a view is handed over whole or not at all.
        reading.view = std::move(view);
        reading.unknown = std::move(unknown);
    } catch (const EBadKey& bad) {
        // Names the first bad value met. The unknown keys gathered up to then are dropped with the
        // local list.
        reading.error = QStringLiteral("The view's \"%1\" is not of the kind a view holds there").arg(bad.key);
    }
    return reading;
}
