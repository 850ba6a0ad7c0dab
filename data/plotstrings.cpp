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

QString GetQuotedField(int n, QString text, QString delimiter, QString openMark, QString closeMark)
{
    static const QString kMarker = QStringLiteral("%!%");
    QString copy = text;
    QStringList sections;
    // Every genuine section uses up an opening mark of the text, so there are never more sections
    // than code units; the bound only stops marks that reappear inside the marker text ("%", "!").
    const qsizetype maxSections = text.size();
    for (QString content = GetEnclosed(copy, openMark, closeMark);
         !content.isEmpty() && sections.size() < maxSections;
         content = GetEnclosed(copy, openMark, closeMark)) {
        ReplaceEnclosed(copy, openMark, closeMark, kMarker + QString::number(sections.size()));
        sections.append(content);
    }

    const QStringView field = GetFieldView(n, copy, delimiter);
    if (field.isEmpty())
        return {};
    // Blanks around a quoted name (« "V(in)" » after a comma) must not hide its marker.
    const QStringView trimmed = TrimBlanksView(field);
    if (!trimmed.startsWith(kMarker))
        return field.toString();
    const QString remainder = trimmed.sliced(kMarker.size()).toString();
    const int number = StrToInt(remainder);
    if (number < 0)
        return remainder;
    if (number < sections.size())
        return sections[number];
    // Marker text that stood in the input itself names no section: give the field as written.
    return field.toString();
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
