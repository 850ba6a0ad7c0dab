// Values typed into the cursors' fields: numbers with SI prefixes, and what is refused.
#include "cursors/typedvalue.h"

#include <gtest/gtest.h>

#include <optional>

TEST(TypedValue, NumbersWithPrefixes)
{
    struct TCase {
        const char* text;
        // Empty when the text must be refused.
        std::optional<double> value;
    };
    // Case tells milli from mega: 2.5m is 0.0025 but 4.7M is 4.7e6, while meg and MEG both mean
    // 1e6. A lone prefix, a doubled one, a decimal comma and 1e999, which overflows a double, are
    // refused.
    const TCase cases[] = {
        {"2.5m", 0.0025},  {" -40u ", -40e-6},    {"1.2e-3", 1.2e-3},     {"3meg", 3e6},        {"3MEG", 3e6},
        {"7", 7.0},        {"1k", 1000.0},        {"4.7M", 4.7e6},        {"10n", 10e-9},       {"5p", 5e-12},
        {"2f", 2e-15},     {"1.5G", 1.5e9},       {"2T", 2e12},           {"3\u00b5", 3e-6},    {"2.5 m", 0.0025},
        {"", std::nullopt}, {"m", std::nullopt},  {"abc", std::nullopt},  {"1x", std::nullopt}, {"1mm", std::nullopt},
        {"1,5", std::nullopt}, {"1e999", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> read = ReadTypedValue(QString::fromUtf8(c.text));
        // Ends the test on a mismatch, so c.value is never dereferenced empty below.
        ASSERT_EQ(read.has_value(), c.value.has_value());
        if (read)
            EXPECT_DOUBLE_EQ(*read, *c.value);
    }
}
