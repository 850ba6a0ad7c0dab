// Field routines. Every routine works on views into its arguments and builds at most its result.
#include "data/plotstrings.h"
#include "data/numberparse.h"

#include <QStringList>
#include <QStringView>

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanksView(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.sliced(first, last - first);
}

// Position of the first occurrence of needle at or after from, or -1. An empty needle never
// occurs: a search for nothing would otherwise loop for ever in the field rule.
qsizetype Find(QStringView text, QStringView needle, qsizetype from = 0)
{
    if (needle.isEmpty())
        return -1;
    return text.indexOf(needle, from);
}

// Skips the run of delimiters that starts at pos.
qsizetype SkipRun(QStringView text, QStringView delimiter, qsizetype pos)
{
    while (text.sliced(pos).startsWith(delimiter))
        pos += delimiter.size();
    return pos;
}

QStringView GetFieldView(int n, QStringView text, QStringView delimiter)
{
    qsizetype start = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype at = Find(text, delimiter, start);
        if (at < 0)
            return {};
        start = SkipRun(text, delimiter, at + delimiter.size());
        if (start == text.size())
            return {};
    }
    const qsizetype end = Find(text, delimiter, start);
    return end < 0 ? text.sliced(start) : text.sliced(start, end - start);
}

}  // namespace

QString TrimBlanks(QString text)
{
    const QStringView trimmed = TrimBlanksView(text);
    if (trimmed.size() == text.size())
        return text;
    return trimmed.toString();
}

int CountFields(QString text, QString delimiter)
{
    if (text.isEmpty())
        return 0;
    qsizetype at = Find(text, delimiter);
    if (at < 0)
        return 1;
    int count = 0;
    qsizetype start = 0;
    while (at >= 0) {
        ++count;
        start = SkipRun(text, delimiter, at + delimiter.size());
        at = Find(text, delimiter, start);
    }
    if (start < text.size())
        ++count;
    return count;
}

QString GetField(int n, QString text, QString delimiter)
{
    return GetFieldView(n, text, delimiter).toString();
}

QString GetEnclosed(QString text, QString openMark, QString closeMark)
{
    const qsizetype open = Find(text, openMark);
    if (open < 0)
        return {};
    const QStringView rest = QStringView(text).sliced(open + openMark.size());
    const qsizetype close = Find(rest, closeMark);
    if (close < 0)
        return {};
    return TrimBlanksView(rest.first(close)).toString();
}

void ReplaceEnclosed(QString& text, QString openMark, QString closeMark, QString replacement)
{
    const qsizetype open = Find(text, openMark);
    if (open < 0)
        return;
    // The closing mark is looked for from the second character of the opening mark on, so with a
    // longer mark the search starts inside the mark itself.
    const QStringView rest = QStringView(text).sliced(open + 1);
    const qsizetype close = Find(rest, closeMark);
    if (close < 0) {
        text.truncate(open);
        return;
    }
    QString result;
    const QStringView tail = rest.sliced(close + closeMark.size());
    result.reserve(open + replacement.size() + tail.size());
    result.append(QStringView(text).first(open)).append(replacement).append(tail);
    text = std::move(result);
}

namespace {

const QString& Marker()
{
    static const QString marker = QStringLiteral("%!%");
    return marker;
}

// A mark that can never occur in a marker ("%!%" and digits).
bool OutsideMarker(const QString& mark)
{
    return mark.size() == 1 && !QStringLiteral("%!0123456789").contains(mark[0]);
}

}  // namespace

TQuotedFields::TQuotedFields(const QString& text, const QString& delimiter, const QString& openMark,
                             const QString& closeMark, bool doubledMarks)
    : m_text(text)
{
    if (OutsideMarker(openMark) && OutsideMarker(closeMark)) {
        // One pass, the same result as the general loop below: a marker holds no mark, so after
        // each replacement the next opening mark of the copy is the next one of the text.
        const QStringView whole(text);
        const QChar open = openMark[0];
        const QChar close = closeMark[0];
        qsizetype pos = 0;
        for (;;) {
            const qsizetype at = whole.indexOf(open, pos);
            qsizetype end = at < 0 ? -1 : whole.indexOf(close, at + 1);
            if (end < 0)
                break;
            bool doubled = false;
            if (doubledMarks && open == close) {
                // Past each doubled mark to the single one that closes; none: the first mark closes.
                qsizetype last = end;
                while (last >= 0 && last + 1 < whole.size() && whole[last + 1] == close) {
                    doubled = true;
                    last = whole.indexOf(close, last + 2);
                }
                if (last >= 0)
                    end = last;
                else
                    doubled = false;
            }
            const QStringView content = TrimBlanksView(whole.sliced(at + 1, end - at - 1));
            if (content.isEmpty())
                break;
            m_copy.append(whole.sliced(pos, at - pos));
            const QString marker = Marker() + QString::number(m_sections.size());
            m_spans.push_back({m_copy.size(), marker.size(), at, end + 1 - at});
            m_copy.append(marker);
            m_sections.append(doubled ? content.toString().replace(QString(2, close), QString(close)) : content.toString());
            pos = end + 1;
        }
        m_copy.append(whole.sliced(pos));
    } else {
        m_copy = text;
        // Every genuine section uses up an opening mark of the text, so there are never more
        // sections than code units; the bound only stops marks that reappear inside the marker
        // text ("%", "!").
        const qsizetype maxSections = text.size();
        for (QString content = GetEnclosed(m_copy, openMark, closeMark);
             !content.isEmpty() && m_sections.size() < maxSections;
             content = GetEnclosed(m_copy, openMark, closeMark)) {
            ReplaceEnclosed(m_copy, openMark, closeMark, Marker() + QString::number(m_sections.size()));
            m_sections.append(content);
        }
    }

    // The fields of the copy by the field rule of GetField, all at once.
    const QStringView copy(m_copy);
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = Find(copy, delimiter, start);
        m_fields.emplace_back(start, (end < 0 ? copy.size() : end) - start);
        if (end < 0)
            break;
        start = SkipRun(copy, delimiter, end + delimiter.size());
        if (start == copy.size())
            break;
    }
}

std::pair<qsizetype, qsizetype> TQuotedFields::FieldAt(int n) const
{
    const std::size_t index = n <= 1 ? 0 : static_cast<std::size_t>(n) - 1;
    return index < m_fields.size() ? m_fields[index] : std::pair<qsizetype, qsizetype>{0, 0};
}

QString TQuotedFields::Written(int n) const
{
    const auto [start, length] = FieldAt(n);
    if (m_spans.empty())
        return m_copy.mid(start, length);
    // A field begins and ends outside every marker: its ends move by what the markers before them replaced.
    const auto inText = [this](qsizetype at) {
        qsizetype shift = 0;
        for (const TSpan& span : m_spans)
            if (span.CopyAt + span.CopyLength <= at)
                shift += span.TextLength - span.CopyLength;
        return at + shift;
    };
    const qsizetype from = inText(start);
    return m_text.mid(from, inText(start + length) - from);
}

QString TQuotedFields::Field(int n) const
{
    const auto [start, length] = FieldAt(n);
    if (length == 0)
        return {};
    const QStringView field = QStringView(m_copy).sliced(start, length);
    if (field.isEmpty())
        return {};
    // Blanks around a quoted name (« "V(in)" » after a comma) must not hide its marker.
    const QStringView trimmed = TrimBlanksView(field);
    if (!trimmed.startsWith(Marker()))
        return field.toString();
    const QString remainder = trimmed.sliced(Marker().size()).toString();
    const int number = StrToInt(remainder);
    if (number < 0)
        return remainder;
    if (number < m_sections.size())
        return m_sections[number];
    // Marker text that stood in the input itself names no section: give the field as written.
    return field.toString();
}

QString GetQuotedField(int n, QString text, QString delimiter, QString openMark, QString closeMark)
{
    return TQuotedFields(text, delimiter, openMark, closeMark).Field(n);
}

QString KeepNameChars(QString text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') ||
                          (u >= u'a' && u <= u'z') || u == u'(' || u == u')' || u == u'+' ||
                          u == u'-' || u == u'_';
        if (keep)
            result.append(c);
    }
    return result;
}
