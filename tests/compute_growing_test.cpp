// Expressions carried along growing columns: the new rows only, equal bit for bit to a whole
// evaluation of the final columns.
#include "compute/evaluate.h"
#include "compute/expression.h"
#include "compute/growing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

}  // namespace

TEST(GrowingEvaluation, EqualsTheWholeEvaluationForEveryCutAndEvaluatesEachRowOnce)
{
    // Past two pieces of the running sums' parallel pass, so the pieces' order counts; uneven
    // steps, a repeated x, a hole (NaN) and a phase that wraps.
    constexpr qsizetype kRows = 140'001;
    const QStringList names{QStringLiteral("time"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("p")};
    std::vector<std::vector<double>> data(4, std::vector<double>(kRows));
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(1e-9, 3e-9), value(-2, 2);
    for (qsizetype i = 0; i < kRows; ++i) {
        const auto r = static_cast<std::size_t>(i);
        data[0][r] = i == 0 ? 0 : data[0][r - 1] + (i == 40 ? 0 : step(random));
        data[1][r] = value(random);
        data[2][r] = i == 12 || i == 65'537 || i == 131'073 ? std::numeric_limits<double>::quiet_NaN() : value(random);
        data[3][r] = std::remainder(37.0 * static_cast<double>(i), 360.0);
    }
    // Cut at odd places, one piece across the starts of the second and third parallel pieces.
    const qsizetype cuts[] = {1, 13, 65'535, 131'075, kRows};
    const struct {
        const char* expression;
        bool fits;
    } cases[] = {
        {"integ(a)", true},
        {"avg(b)", true},
        {"rms(a)", true},
        {"unwrap(p)", true},
        {"avg(a^2 + min(a, b, 1))", true},
        {"integ(unwrap(p) * b)", true},  // nested
        {"rms(integ(a) - b) / 2", true},  // nested, under a point-wise operation
        {"d(a)", false},
        {"gd(p)", false},
        {"shift(a, 1n)", false},
        {"integ(d(a) * b)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        const TExpression expression = TExpression::Parse(QString::fromUtf8(c.expression), names);
        ASSERT_EQ(TGrowingEvaluation::Fits(expression), c.fits);
        if (!c.fits) {
            EXPECT_THROW(TGrowingEvaluation{expression}, std::invalid_argument);
            continue;
        }
        std::vector<TColumnSpan> full;
        for (const std::vector<double>& column : data)
            full.push_back({column.data(), kRows});
        const TComputedColumn whole = EvaluateExpression(expression, full);
        ASSERT_EQ(static_cast<qsizetype>(whole.values.size()), kRows);

        TGrowingEvaluation growing(expression);
        std::vector<double> grown;
        qsizetype nans = 0;
        for (qsizetype cut : cuts) {
            std::vector<TColumnSpan> columns = full;
            for (TColumnSpan& span : columns)
                span.count = cut;
            const TComputedColumn tail = growing.Extend(columns);
            EXPECT_EQ(static_cast<qsizetype>(tail.values.size()), cut - static_cast<qsizetype>(grown.size()));
            grown.insert(grown.end(), tail.values.begin(), tail.values.end());
            nans += tail.nanCount;
            EXPECT_EQ(growing.Rows(), cut) << "each row evaluated once, none again";
        }
        ASSERT_EQ(grown.size(), whole.values.size());
        for (std::size_t i = 0; i < grown.size(); ++i)
            ASSERT_TRUE(SameBits(grown[i], whole.values[i])) << "row " << i << ": " << grown[i] << " vs " << whole.values[i];
        EXPECT_EQ(nans, whole.nanCount);
    }
}
