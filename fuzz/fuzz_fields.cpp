// The field routines on fuzzed UTF-16 text, delimiters and marks. Besides crashes and sanitizer
// reports it checks what holds for any input: fields are pieces of the text, counts are never
// negative, trimming and name filtering leave only what they promise.
#include "fuzz/fuzzcheck.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/plotstrings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Code units drawn mostly from the characters the routines look at, so delimiters and marks
// meet in the text often; any code unit (surrogates included) now and then.
QString TakeText(FuzzedDataProvider& in, std::size_t maxUnits)
{
    static const char16_t kCommon[] = {u',', u' ', u'\t', u'"', u'\'', u'%', u'!', u'0', u'1',
                                       u'-', u'a', u'(', u')', u'\r', u'\n', 0xD800, 0xC4};
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, maxUnits);
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        const std::uint8_t pick = in.ConsumeIntegral<std::uint8_t>();
        if (pick < 200)
            text.append(QChar(kCommon[pick % std::size(kCommon)]));
        else
            text.append(QChar(in.ConsumeIntegral<std::uint16_t>()));
    }
    return text;
}

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool IsNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u'(' || u == u')' || u == u'+' || u == u'-' || u == u'_';
}

// GetQuotedField step by step from the other routines, the way it reads when written out: the
// fast one-pass version must give the same field or the same error for every input.
QString ReferenceQuotedField(int n, const QString& text, const QString& delimiter, const QString& openMark,
                             const QString& closeMark)
{
    const QString marker = QStringLiteral("%!%");
    QString copy = text;
    QStringList sections;
    for (QString content = GetEnclosed(copy, openMark, closeMark);
         !content.isEmpty() && sections.size() < text.size(); content = GetEnclosed(copy, openMark, closeMark)) {
        ReplaceEnclosed(copy, openMark, closeMark, marker + QString::number(sections.size()));
        sections.append(content);
    }
    const QString field = GetField(n, copy, delimiter);
    if (field.isEmpty())
        return {};
    const QString trimmed = TrimBlanks(field);
    if (!trimmed.startsWith(marker))
        return field;
    const QString remainder = trimmed.mid(marker.size());
    const int number = StrToInt(remainder);
    if (number < 0)
        return remainder;
    return number < sections.size() ? sections[number] : field;
}

QString QuotedFieldOrError(bool reference, int n, const QString& text, const QString& delimiter,
                           const QString& openMark, const QString& closeMark)
{
    try {
        return reference ? ReferenceQuotedField(n, text, delimiter, openMark, closeMark)
                         : GetQuotedField(n, text, delimiter, openMark, closeMark);
    } catch (const EConvertError& e) {
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString delimiter = TakeText(in, 3);
    const QString openMark = TakeText(in, 3);
    const QString closeMark = TakeText(in, 3);
    const QString replacement = TakeText(in, 4);
    const int n = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-3, 12) : in.ConsumeIntegral<int>();
    const QString text = TakeText(in, 2048);

    const QString trimmed = TrimBlanks(text);
    Check(text.contains(trimmed));
    Check(trimmed.isEmpty() || (!IsBlank(trimmed.front()) && !IsBlank(trimmed.back())));

    const int count = CountFields(text, delimiter);
    Check(count >= 0 && count <= text.size());
    Check((count == 0) == text.isEmpty());

    const QString field = GetField(n, text, delimiter);
    Check(text.contains(field));
    Check(delimiter.isEmpty() || !field.contains(delimiter));
    if (n > count && count > 0)
        Check(field.isEmpty());
    // Every numbered field together is no longer than the text.
    qsizetype total = 0;
    for (int i = 1; i <= count + 1 && i <= 64; ++i)
        total += GetField(i, text, delimiter).size();
    Check(total <= text.size());

    const QString enclosed = GetEnclosed(text, openMark, closeMark);
    Check(text.contains(enclosed));

    QString replaced = text;
    ReplaceEnclosed(replaced, openMark, closeMark, replacement);
    Check(replaced.size() <= text.size() + replacement.size());

    try {
        (void)GetQuotedField(n, text, delimiter, openMark, closeMark);
    } catch (const EConvertError& e) {
        Check(QString::fromUtf8(e.what()).endsWith(QStringLiteral("' is not a valid integer value")));
    }

    // Half the runs use the loader's marks, where the one-pass protection applies.
    const bool quotes = in.ConsumeBool();
    const QString open = quotes ? QStringLiteral("\"") : openMark;
    const QString close = quotes ? QStringLiteral("\"") : closeMark;
    Check(QuotedFieldOrError(false, n, text, delimiter, open, close) == QuotedFieldOrError(true, n, text, delimiter, open, close));
    const TQuotedFields all(text, delimiter, open, close);
    for (int i = -1; i <= count + 1 && i <= 64; ++i) {
        QString one;
        try {
            one = all.Field(i);
        } catch (const EConvertError& e) {
            one = QStringLiteral("error: ") + QString::fromUtf8(e.what());
        }
        Check(one == QuotedFieldOrError(true, i, text, delimiter, open, close));
    }

    const QString name = KeepNameChars(text);
    Check(name.size() <= text.size());
    for (const QChar c : name)
        Check(IsNameChar(c));
    return 0;
}
