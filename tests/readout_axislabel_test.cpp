// Near-zero axis labels: a label on a panel's own left or bottom axis whose value is negligible
// against that axis's range reads "0"; every other axis and every non-number passes unchanged.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Lets a table row name an axis before any chart exists; AxisOf turns the name into the real axis
// once the test body has built its chart.
enum class Axis { Left, Bottom, Right, Top };

TChartAxis& AxisOf(TChart& chart, Axis axis)
{
    switch (axis) {
    case Axis::Left: return chart.LeftAxis();
    case Axis::Bottom: return chart.BottomAxis();
    case Axis::Right: return chart.RightAxis();
    case Axis::Top: return chart.TopAxis();
    }
    // Reached only by a value outside the four enumerators; it keeps every path returning a valid
    // reference.
    return chart.LeftAxis();
}

struct LabelRow {
    const char* name;
    Axis axis;
    double minimum;
    double maximum;
    // Both labels are text because a kept label must come back character for character, so "1E-5"
    // may not return as "0.00001".
    const char* label;
    const char* expected;
};

// Threshold = (Maximum - Minimum) / 1000000: 1E-5 on 0..10, 4E-6 on -2..2, 2E-3 on 1000..3000.
const LabelRow kRows[] = {
    {"LeftAtThresholdKept", Axis::Left, 0, 10, "1E-5", "1E-5"},
    {"LeftJustBelowIsZero", Axis::Left, 0, 10, "9.99E-6", "0"},
    {"LeftNegativeJustBelowIsZero", Axis::Left, 0, 10, "-9.99E-6", "0"},
    {"LeftJustAboveKept", Axis::Left, 0, 10, "1.01E-5", "1.01E-5"},
    {"LeftNegativeAtThresholdKept", Axis::Left, 0, 10, "-1E-5", "-1E-5"},
    {"LeftRoundingNoiseIsZero", Axis::Left, 0, 10, "-2.78E-17", "0"},
    {"LeftOrdinaryKept", Axis::Left, 0, 10, "2.5E-1", "2.5E-1"},
    {"LeftExactZeroIsZero", Axis::Left, -1, 1, "0E0", "0"},
    {"BottomAtThresholdKept", Axis::Bottom, -2, 2, "4E-6", "4E-6"},
    {"BottomJustBelowIsZero", Axis::Bottom, -2, 2, "3.99E-6", "0"},
    {"BottomNegativeJustAboveKept", Axis::Bottom, -2, 2, "-4.01E-6", "-4.01E-6"},
    {"BottomOffsetRangeUsesItsWidth", Axis::Bottom, 1000, 3000, "1.99E-3", "0"},
    {"BottomOffsetRangeAtThresholdKept", Axis::Bottom, 1000, 3000, "2E-3", "2E-3"},
    {"BottomLowerCaseExponent", Axis::Bottom, 0, 10, "1e-7", "0"},
    {"BottomPlainDecimal", Axis::Bottom, 0, 10, "0.000001", "0"},
    {"RightTinyKept", Axis::Right, 0, 10, "1E-20", "1E-20"},
    {"TopTinyKept", Axis::Top, 0, 10, "1E-20", "1E-20"},
    {"LeftNotANumberKept", Axis::Left, 0, 10, "abc", "abc"},
    {"LeftEmptyKept", Axis::Left, 0, 10, "", ""},
    {"LeftDanglingExponentKept", Axis::Left, 0, 10, "1.5E", "1.5E"},
    {"LeftCommaDecimalKept", Axis::Left, 0, 10, "0,000001", "0,000001"},
    {"BottomTrailingTextKept", Axis::Bottom, 0, 10, "1E-9 V", "1E-9 V"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LabelRow; failures then print the row's name.
void PrintTo(const LabelRow& row, std::ostream* os) { *os << row.name; }

class ReadoutAxisLabel : public ::testing::TestWithParam<LabelRow> {};

TEST_P(ReadoutAxisLabel, NearZeroRule)
{
    const LabelRow& row = GetParam();
    // The form must be declared before the chart: locals die in reverse order, so the chart leaves
    // its parent ClientArea before the form destroys that area's remaining children.
    TForm1 form;
    TChart chart(form.ClientArea);
    TChartAxis& axis = AxisOf(chart, row.axis);
    axis.SetMinMax(row.minimum, row.maximum);
    QString text = QString::fromLatin1(row.label);
    // Calls the handler directly, without painting. The text goes in as the label and is either
    // replaced by "0" or left alone; sign does not matter, so on 0..10 "-9.99E-6" becomes "0"
    // while "-1E-5" stays.
    form.ChartGetAxisLabel(&axis, nullptr, 0, text);
    EXPECT_EQ(text, QString::fromLatin1(row.expected));
}

// The row name becomes the test name's suffix, so it must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ReadoutAxisLabel, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each label is judged against the range of its own axis on its own panel, never another's.
TEST(ReadoutAxisLabelPanels, EachAxisUsesItsOwnPanelsRange)
{
    TForm1 form;
    TChart wide(form.ClientArea);
    TChart narrow(form.ClientArea);
    // The ranges are crossed so that a mix-up shows: width 10 gives a threshold of 1E-5 and
    // swallows 1E-12, while width 1e-12 gives 1E-18 and keeps it.
    wide.LeftAxis().SetMinMax(0, 10);
    wide.BottomAxis().SetMinMax(0, 1e-12);
    narrow.LeftAxis().SetMinMax(0, 1e-10);
    narrow.BottomAxis().SetMinMax(0, 10);

    const struct {
        const char* name;
        TChartAxis* axis;
        const char* expected;
    } rows[] = {
        {"wide left: negligible", &wide.LeftAxis(), "0"},
        {"wide bottom: tiny range keeps it", &wide.BottomAxis(), "1E-12"},
        {"narrow left: tiny range keeps it", &narrow.LeftAxis(), "1E-12"},
        {"narrow bottom: negligible", &narrow.BottomAxis(), "0"},
        {"wide right", &wide.RightAxis(), "1E-12"},
        {"narrow top", &narrow.TopAxis(), "1E-12"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set afresh on each pass because the handler overwrites it; otherwise the first row's "0"
        // would reach the second, which expects "1E-12".
        QString text = QStringLiteral("1E-12");
        form.ChartGetAxisLabel(row.axis, nullptr, 3, text);
        EXPECT_EQ(text, QString::fromLatin1(row.expected));
    }
}

}  // namespace
