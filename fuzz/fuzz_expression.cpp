// The expression reader and evaluator on fuzzed text. Besides crashes and sanitizer reports it
// checks what holds for any input: a fault has a position inside the text (or just after it), a
// result has one value per row, never an infinity, and its NaN count is its number of NaNs.
#include "fuzz/fuzzcheck.h"
#include "compute/evaluate.h"
#include "compute/expression.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Names as simulators write them, with prefixes of one another, blanks, quotes and one that
// reads as a number.
const QStringList kNames{"time", "V(out)", "V(out)_2", "mag(V(out))", "I(R1)", "a", "ab", "a b",
                         "db", "x", "2", "say \"hi\""};

// Code units drawn mostly from the characters of the grammar and the names.
QString TakeText(FuzzedDataProvider& in)
{
    static const char16_t kCommon[] = {u'V', u'(', u')', u'o', u'u', u't', u'a', u'b', u'd', u'x', u'"',
                                       u'+', u'-', u'*', u'/', u'^', u',', u' ', u'1', u'.', u'e', u'k',
                                       u'm', u'g', u'i', u'n', u's', u'h', u'f', u'2', 0x2212, 0xD800};
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    QString text;
    for (std::size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeIntegralInRange<int>(0, 7) == 0)
            text += QChar(in.ConsumeIntegral<char16_t>());
        else
            text += QChar(kCommon[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCommon) - 1)]);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const bool ascending = in.ConsumeBool();
    const QString text = TakeText(in);

    // Uneven steps, a repeated x, and (sometimes) a first column that goes back.
    std::vector<std::vector<double>> values(static_cast<std::size_t>(kNames.size()));
    values[0] = ascending ? std::vector<double>{0, 1e-9, 3e-9, 3e-9, 7e-9, 8e-9, 20e-9}
                          : std::vector<double>{0, 2, 1, 3, 5, 4, 6};
    for (std::size_t c = 1; c < values.size(); ++c)
        for (int r = 0; r < 7; ++r)
            values[c].push_back(in.ConsumeFloatingPointInRange<double>(-1e6, 1e6) * (r % 3 == 0 ? 0 : 1));
    std::vector<TColumnSpan> columns;
    for (std::size_t c = 0; c < values.size(); ++c)
        columns.push_back({values[c].data(), c == 5 ? 6 : 7});  // "a" one row short, as a cut load

    try {
        const TExpression expression = TExpression::Parse(text, kNames);
        const TComputedColumn result = EvaluateExpression(expression, columns);
        Check(result.values.size() == 6 || result.values.size() == 7);
        qsizetype nans = 0;
        for (double v : result.values) {
            Check(!std::isinf(v));
            nans += std::isnan(v) ? 1 : 0;
        }
        Check(nans == result.nanCount);
    } catch (const EExpressionError& e) {
        Check(e.Position() >= 1 && e.Position() <= text.size() + 1);
        Check(!e.Message().isEmpty());
    }
    return 0;
}
