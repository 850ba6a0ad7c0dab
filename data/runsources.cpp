/*
 * Turns the text and columns that describe a stepped simulation into runs and their parameters. A
 * plot's name and a log's ".step" lines go through the same word splitter and pair reader, while
 * the log and the CSV share one file reader and line cutter. Where one plot holds several steps,
 * the restarts found in its first column give the row ranges to cut into tables of their own.
 * Values stay text as written, no results are kept between calls, and an unreadable file gives an
 * empty result.
 */
#include "data/runsources.h"

#include "columns/columnsummaries.h"
#include "data/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Words at blanks, each '=' a word of its own, so "a=1", "a = 1" and "name = A value = 1" read alike.
QStringList Words(QStringView text)
{
    QStringList words;
    QString word;
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()));
    };
    for (const QChar c : text) {
        if (c.isSpace()) {
            flush();
        } else if (c == u'=') {
            flush();
            words.append(QStringLiteral("="));
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

// "NAME = VALUE" pairs, and Xyce's "name = NAME value = VALUE".
TRunParameters PairsOf(const QStringList& words)
{
    TRunParameters parameters;
    const auto is = [&](qsizetype i, QLatin1String text) {
        return i < words.size() && words[i].compare(text, Qt::CaseInsensitive) == 0;
    };
    const QLatin1String eq("=");
    for (qsizetype i = 0; i < words.size();) {
        // The six-word form must be tried first: the plain rule would read "name = VGS value =
        // 0.8" as name=VGS and value=0.8 instead of VGS=0.8. A tail too short for it falls through
        // to the plain rule.
        if (is(i, QLatin1String("name")) && is(i + 1, eq) && i + 5 < words.size() && is(i + 3, QLatin1String("value")) &&
            is(i + 4, eq)) {
            parameters.push_back({words[i + 2], words[i + 5]});
            i += 6;
        } else if (words[i] != eq && is(i + 1, eq) && i + 2 < words.size() && words[i + 2] != eq) {
            parameters.push_back({words[i], words[i + 2]});
            i += 3;
        } else {
            // Only one word is skipped, so reading recovers at the next one: "foo a = 1" still
            // gives a=1, while "a = = 1" gives nothing.
            ++i;
        }
    }
    return parameters;
}

// A whole small file's text: UTF-16LE when it says so (a byte-order mark, or a zero second byte), else
// UTF-8 or Windows-1252 as a header line is read.
QString SmallFileText(const QString& fileName, bool& ok)
{
    constexpr qint64 kMostBytes = qint64{64} << 20;  // a log or a parameters list is far smaller
    QFile file(fileName);
    // The size is tested before anything is read, so a file over the limit is refused and not
    // loaded.
    ok = QFileInfo(fileName).isFile() && file.open(QIODevice::ReadOnly) && file.size() <= kMostBytes;
    if (!ok)
        return {};
    const QByteArray bytes = file.readAll();
    // The length test guards the indexing, so an empty or one-byte file goes on to the 8-bit
    // branch.
    if (bytes.startsWith("\xFF\xFE") || (bytes.size() >= 2 && bytes[0] != 0 && bytes[1] == 0)) {
        const qsizetype skip = bytes.startsWith("\xFF\xFE") ? 2 : 0;
        // The division drops an odd last byte. The units are copied because a byte array need not
        // be aligned for 16-bit access.
        std::u16string units(static_cast<std::size_t>((bytes.size() - skip) / 2), u'\0');
        std::memcpy(units.data(), bytes.constData() + skip, units.size() * 2);
        return QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    }
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return DecodeLine(std::string_view(bytes.constData() + skip, static_cast<std::size_t>(bytes.size() - skip)));
}

QStringList LinesOf(const QString& text)
{
    // Blank lines are kept so that index + 1 is the line's number in the file, which the CSV notes
    // report. Trimming also removes the '\r' of CRLF line ends.
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        line = line.trimmed();
    return lines;
}

QString Unquoted(QString field)
{
    field = field.trimmed();
    // The size test keeps a lone quote as it is. A field written "a ""b""" becomes a "b".
    if (field.size() >= 2 && field.startsWith(u'"') && field.endsWith(u'"'))
        field = field.mid(1, field.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return field;
}

// "Step N of M" near the start of a plot name; a name of 200,000 characters is searched no further.
QRegularExpressionMatch StepPart(const QString& plotname)
{
    static const QRegularExpression step(QStringLiteral("\\bStep\\s+(\\d+)\\s+of\\s+(\\d+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    return step.match(QStringView(plotname).left(512));
}

QString KindBefore(const QString& plotname, const QRegularExpressionMatch& step)
{
    if (!step.hasMatch())
        return plotname.trimmed();
    // In "Step Analysis: Step 2 of 6" the match starts at the second "Step", since no digits
    // follow the first; dropping blanks and the colon leaves "Step Analysis".
    QString kind = plotname.left(step.capturedStart(0)).trimmed();
    while (kind.endsWith(u':'))
        kind.chop(1);
    return kind.trimmed();
}

}  // namespace

QString StepPlotKind(const QString& plotname)
{
    return KindBefore(plotname, StepPart(plotname));
}

TStepPlotname ParseStepPlotname(const QString& plotname)
{
    TStepPlotname result;
    const QRegularExpressionMatch m = StepPart(plotname);
    result.Kind = KindBefore(plotname, m);
    if (!m.hasMatch())
        return result;
    result.Step = true;
    result.Index = m.captured(1).toInt();
    result.Count = m.captured(2).toInt();
    // The searched 512 characters begin where plotname does, so the match's end is a valid offset
    // in the whole name, and the parameters may run far past 512.
    QStringView rest = QStringView(plotname).mid(m.capturedEnd(0));
    // The marker counts only within 64 characters of the step part; 7 is its length. Without it
    // the rest is read for pairs as it stands.
    const qsizetype params = rest.left(64).indexOf(QLatin1String("params:"), 0, Qt::CaseInsensitive);
    if (params >= 0)
        rest = rest.mid(params + 7);
    result.Parameters = PairsOf(Words(rest));
    return result;
}

std::vector<std::size_t> SteppedRunStarts(const double* x, std::size_t n)
{
    std::vector<std::size_t> starts;
    if (n == 0)
        return starts;
    starts.push_back(0);
    int direction = 0;  // +1 a rising sweep, -1 a falling one; 0 until two values differ
    for (std::size_t i = 1; i < n; ++i) {
        const double step = x[i] - x[i - 1];
        // Once set, the direction holds for the whole column. For 0 0 1 2 0 0 1 2 it becomes +1 at
        // index 2, the drop at index 4 starts a run, and the equal value at index 5 starts none:
        // the result is 0, 4.
        if (direction == 0) {
            direction = step > 0 ? 1 : step < 0 ? -1 : 0;
            continue;
        }
        if ((direction > 0 && step < 0) || (direction < 0 && step > 0))
            starts.push_back(i);
    }
    return starts;
}

TDataTable TableRows(const TDataTable& table, std::size_t begin, std::size_t end)
{
    TDataTable rows;
    rows.FileName = table.FileName;
    rows.Names = table.Names;
    if (table.Columns.empty())
        return rows;
    const std::size_t first = table.Columns[0]->size();
    // Limiting end first and then begin to end keeps end - begin from wrapping below zero in the
    // unsigned type.
    end = std::min(end, first);
    begin = std::min(begin, end);
    // A vector may hold fewer values than the first column: for rows 10 to 20 a count of 15 leaves
    // 5, 8 leaves 0 and 30 leaves 10.
    const auto cut = [&](std::size_t count) { return count > begin ? std::min(count, end) - begin : 0; };
    // Counts has no entry for the first column, so sizes starts with that column's own size and
    // Counts[k] goes with Columns[k + 1].
    std::vector<std::size_t> sizes{end - begin};
    for (const qsizetype count : table.Counts) {
        rows.Counts.push_back(static_cast<qsizetype>(cut(static_cast<std::size_t>(count))));
        sizes.push_back(static_cast<std::size_t>(rows.Counts.back()));
    }
    for (std::size_t c = 0; c < table.Columns.size(); ++c) {
        const double* values = table.Columns[c]->data() + begin;
        std::vector<double> column(values, values + sizes[c]);
        // Statistics are taken while column still holds its values; it is moved away at the end of
        // this pass.
        rows.ColumnStats.push_back(TValueStats::Of(column.data(), column.size()));
        if (c == 0)
            rows.FirstColumnShortStats = TValueStats::Of(column.data(), column.empty() ? 0 : column.size() - 1);
        rows.Columns.push_back(MakeValueBuffer(std::move(column)));
    }
    if (rows.Columns.size() > 1 && rows.ColumnStats[0].Ascending)
        ColumnSummaries::BuildNow(rows.Columns.data() + 1, static_cast<int>(rows.Columns.size()) - 1);
    return rows;
}

std::vector<TRunParameters> ReadLogSteps(const QString& logFile)
{
    std::vector<TRunParameters> steps;
    bool ok = false;
    const QString text = SmallFileText(logFile, ok);
    for (const QString& line : LinesOf(text)) {
        // The blank after ".step" keeps out longer words such as ".steps". A line without pairs
        // still adds an empty entry, so entry k stays with the k-th step line.
        if (line.size() > 5 && line.startsWith(QLatin1String(".step"), Qt::CaseInsensitive) && line[5].isSpace())
            steps.push_back(PairsOf(Words(QStringView(line).mid(6))));
    }
    return steps;
}

bool IsSpiceNumber(const QString& text)
{
    // At least one digit is required, so "5." and ".5" pass and "." does not. The letters are not
    // checked against known suffixes, and "1 k" fails for its blank.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?[a-zA-Z]*$"));
    return number.match(text).hasMatch();
}

std::vector<TRunParameters> ReadParametersCsv(const QString& csvFile, QStringList& notes)
{
    std::vector<TRunParameters> rows;
    bool ok = false;
    const QString text = SmallFileText(csvFile, ok);
    if (!ok) {
        notes << QStringLiteral("%1 cannot be read: no parameters taken from it").arg(QFileInfo(csvFile).fileName());
        return rows;
    }
    const QStringList lines = LinesOf(text);
    const QString shown = QFileInfo(csvFile).fileName();
    QStringList names;
    bool header = true;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        if (lines[l].isEmpty())
            continue;
        QStringList fields = lines[l].split(u',');
        for (QString& field : fields)
            field = Unquoted(field);
        if (header) {
            names = fields;
            header = false;
            continue;
        }
        const int line = static_cast<int>(l) + 1;
        if (fields.size() != names.size())
            notes << QStringLiteral("%1: line %2 has %3 values for %4 names: the values without a name are ignored")
                         .arg(shown)
                         .arg(line)
                         .arg(fields.size())
                         .arg(names.size());
        TRunParameters row;
        for (qsizetype f = 0; f < std::min(fields.size(), names.size()); ++f) {
            if (!IsSpiceNumber(fields[f])) {
                notes << QStringLiteral("%1: line %2: '%3' for %4 is no number: ignored")
                             .arg(shown)
                             .arg(line)
                             .arg(fields[f].left(64), names[f]);
                continue;
            }
            row.push_back({names[f], fields[f]});
        }
        // The row is added even when each of its values was rejected, so later rows keep their
        // place in the order of runs.
        rows.push_back(std::move(row));
    }
    return rows;
}

QString LogFileOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Only the last suffix goes: "amp.v2.raw" gives "amp.v2.log".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".log"));
}

QString ParametersFileOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".params.csv"));
}
