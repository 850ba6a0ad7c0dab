// The colour schemes: both tables, the elements each panel takes, the close and reverse
// buttons, the palette dealt out across panels, and which moment recolours what.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/colourschemes.h"
#include "panels/speedbutton.h"
#include "panels_fixture.h"
#include "printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The tables as the product describes them, written out independently of the code.
const TSeriesPalette kWhite{0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32, 0xFF4B0082, 0xFFADD8E6, 0xFFDEB887,
                            0xFFFF69B4, 0xFFFFD700, 0xFF4682B4, 0xFFFF7F50, 0xFF2F4F4F};
// Entries 2 and 5 are equal, so a colour alone cannot tell these two positions apart. Entries 8
// and 9 are the same as in kWhite; the first five, which the menu command test relies on, differ
// between the tables.
const TSeriesPalette kBlack{0xFFFFD700, 0xFFFFA07A, 0xFF90EE90, 0xFFB0C4DE, 0xFF00FFFF, 0xFF90EE90,
                            0xFFFFB6C1, 0xFF7FFF00, 0xFF4682B4, 0xFFFF7F50, 0xFF778899};

// fromRgba keeps the alpha byte, whereas the QColor constructor taking a QRgb ignores it and
// yields an opaque colour.
QColor Argb(TAlphaColor c)
{
    return QColor::fromRgba(c);
}

// Pairs a label for failure messages with a getter. Since the getter takes the chart as an
// argument, the same table entry can be read on a panel of the form and on a fresh chart.
struct Element {
    const char* name;
    std::function<QColor(TChart&)> colour;
};

// The sixteen elements that take the foreground colour.
const Element kForegroundElements[] = {
    {"BottomAxisLine", [](TChart& c) { return c.BottomAxis().Axis.Color; }},
    {"TitleBox", [](TChart& c) { return c.Title().Shape.Color; }},
    {"TitleText", [](TChart& c) { return c.Title().Font.Color; }},
    {"LeftAxisLine", [](TChart& c) { return c.LeftAxis().Axis.Color; }},
    {"LeftTitleBox", [](TChart& c) { return c.LeftAxis().Title.Shape.Color; }},
    {"LeftTitleText", [](TChart& c) { return c.LeftAxis().Title.Font.Color; }},
    {"LeftMinorGrid", [](TChart& c) { return c.LeftAxis().MinorGrid.Color; }},
    {"LeftLabels", [](TChart& c) { return c.LeftAxis().LabelsFont.Color; }},
    {"BottomTitleBox", [](TChart& c) { return c.BottomAxis().Title.Shape.Color; }},
    {"BottomTitleText", [](TChart& c) { return c.BottomAxis().Title.Font.Color; }},
    {"BottomMinorGrid", [](TChart& c) { return c.BottomAxis().MinorGrid.Color; }},
    {"BottomLabels", [](TChart& c) { return c.BottomAxis().LabelsFont.Color; }},
    {"RightAxisLine", [](TChart& c) { return c.RightAxis().Axis.Color; }},
    {"RightMinorGrid", [](TChart& c) { return c.RightAxis().MinorGrid.Color; }},
    {"TopAxisLine", [](TChart& c) { return c.TopAxis().Axis.Color; }},
    {"TopMinorGrid", [](TChart& c) { return c.TopAxis().MinorGrid.Color; }},
};

// What no scheme touches: it keeps the chart component's own colours.
const Element kUntouchedElements[] = {
    {"LeftGrid", [](TChart& c) { return c.LeftAxis().Grid.Color; }},
    {"BottomGrid", [](TChart& c) { return c.BottomAxis().Grid.Color; }},
    {"RightGrid", [](TChart& c) { return c.RightAxis().Grid.Color; }},
    {"TopGrid", [](TChart& c) { return c.TopAxis().Grid.Color; }},
    {"LegendText", [](TChart& c) { return c.Legend().Font.Color; }},
    {"RightTitleText", [](TChart& c) { return c.RightAxis().Title.Font.Color; }},
    {"RightLabels", [](TChart& c) { return c.RightAxis().LabelsFont.Color; }},
    {"TopTitleText", [](TChart& c) { return c.TopAxis().Title.Font.Color; }},
    {"TopLabels", [](TChart& c) { return c.TopAxis().LabelsFont.Color; }},
};

// A panel nobody has recoloured, for the component's defaults.
QColor DefaultOf(const Element& e)
{
    // Built apart from any form, so no scheme can have reached it. The getter returns the colour
    // by value, which lets the result outlive this local chart.
    TChart fresh;
    return e.colour(fresh);
}

// The panel index also addresses the two button arrays, which run parallel to Charts. Foreground
// elements are compared with a fresh chart; the background and both button texts are compared with
// fixed values.
void ExpectCreationColours(TForm1& form, int panel)
{
    TChart& chart = *form.Charts[panel];
    EXPECT_EQ(chart.Color(), Argb(0xFFFFFFFF));
    for (const Element& e : kForegroundElements)
        EXPECT_EQ(e.colour(chart), DefaultOf(e)) << e.name;
    EXPECT_EQ(form.CloseButtons[panel]->FontColor(), Argb(0xFFFF0000));
    EXPECT_EQ(form.ReverseButtons[panel]->FontColor(), Argb(0xFFFF0000));
}

struct SchemeCase {
    const char* name;
    // A member pointer lets one test body run either menu command, called as (form.*c.command)().
    void (TForm1::*command)();
    TAlphaColor background;
    TAlphaColor foreground;
    // Text colour of the close button, which depends on the scheme. The reverse button has no
    // field here because it stays red under both.
    TAlphaColor closeText;
    // Points to one of the constants above, which live as long as the program, so copying a case
    // is harmless.
    const TSeriesPalette* palette;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of SchemeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const SchemeCase& c, std::ostream* os)
{
    *os << c.name;
}

const SchemeCase kSchemes[] = {
    {"White", &TForm1::MenuItemGraphWhiteClick, 0xFFFFFFFF, 0xFF000000, 0xFFFF0000, &kWhite},
    {"Black", &TForm1::MenuItemGraphBlackClick, 0xFF000000, 0xFFFFFFFF, 0xFFFFA07A, &kBlack},
};

// Needs no members of its own; it carries the scheme as test parameter, and each test builds its
// own form.
class ColourScheme : public testing::TestWithParam<SchemeCase> {};

}  // namespace

TEST(ColourSchemeTables, ConstantsHoldBothTables)
{
    EXPECT_EQ(WhiteScheme.Background, 0xFFFFFFFFu);
    EXPECT_EQ(WhiteScheme.Foreground, 0xFF000000u);
    EXPECT_EQ(BlackScheme.Background, 0xFF000000u);
    EXPECT_EQ(BlackScheme.Foreground, 0xFFFFFFFFu);
    // Eleven is the palette length, the same number at which the dealing of colours starts over.
    for (size_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(testing::Message() << "palette entry " << i);
        EXPECT_EQ(WhiteScheme.Palette[i], kWhite[i]);
        EXPECT_EQ(BlackScheme.Palette[i], kBlack[i]);
    }
    EXPECT_EQ(BlackScheme.Palette[2], BlackScheme.Palette[5]);
}

TEST_P(ColourScheme, MenuCommandStoresAndAppliesTheScheme)
{
    const SchemeCase& c = GetParam();
    TForm1 form;
    // FormCreate stores the white scheme, so it has to run before any scheme command; called later
    // it would overwrite the choice.
    form.FormCreate({});
    SimulateLoad(form, MakeVectors(3));
    // Start from the other scheme, so every value has to change.
    if (c.background == 0xFFFFFFFF)
        form.MenuItemGraphBlackClick();
    else
        form.MenuItemGraphWhiteClick();
    // A combined panel too, so the counter runs within a panel and across panels.
    form.AddChart();
    for (int k = 0; k < 2; ++k) {
        auto* extra = new TFastLineSeries(&form);
        // A series counts as shown on a panel through its parent chart, while AppendVector enters
        // it in VectorSeries. Both steps are needed for the colours to reach it.
        extra->SetParentChart(form.Charts.constLast());
        form.Panels().AppendVector(extra);
    }

    (form.*c.command)();

    // The three stored values are checked first, then what was applied to the panels.
    EXPECT_EQ(form.BackgroundColour, c.background);
    EXPECT_EQ(form.ForegroundColour, c.foreground);
    EXPECT_EQ(form.SeriesPalette, *c.palette);
    for (qsizetype p = 0; p < form.Charts.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "panel " << p);
        TChart& chart = *form.Charts[p];
        EXPECT_EQ(chart.Color(), Argb(c.background));
        for (const Element& e : kForegroundElements)
            EXPECT_EQ(e.colour(chart), Argb(c.foreground)) << e.name;
        // These elements must still match a fresh chart after two scheme commands in a row, so
        // neither of them may have touched them.
        for (const Element& e : kUntouchedElements)
            EXPECT_EQ(e.colour(chart), DefaultOf(e)) << e.name;
        EXPECT_EQ(form.CloseButtons[p]->FontColor(), Argb(c.closeText));
        EXPECT_EQ(form.ReverseButtons[p]->FontColor(), Argb(0xFFFF0000));
    }
    // Display order: panels 0..2 with one series each, then two on panel 3.
    ASSERT_EQ(form.VectorSeries.size(), 5);
    // VectorSeries is in display order here and five is below the palette length, so series s
    // simply takes entry s.
    for (qsizetype s = 0; s < 5; ++s)
        EXPECT_EQ(form.VectorSeries[s]->SeriesColor(), Argb((*c.palette)[static_cast<size_t>(s)]))
            << "series " << s;
}

TEST_P(ColourScheme, WithNoPanelsOnlyStoresAndTheNextLoadDealsIt)
{
    const SchemeCase& c = GetParam();
    TForm1 form;
    form.FormCreate({});
    (form.*c.command)();
    // With no panel to colour, the command can leave its mark only in the stored values.
    EXPECT_EQ(form.BackgroundColour, c.background);
    EXPECT_EQ(form.SeriesPalette, *c.palette);
    EXPECT_TRUE(form.Charts.isEmpty());

    SimulateLoad(form, MakeVectors(2));
    // The series take the stored palette; the new panels keep their creation colours.
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), Argb((*c.palette)[0]));
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), Argb((*c.palette)[1]));
    // After Black this means light traces on white panels: the load deals the stored palette but
    // does not apply the scheme, as StartBlack is not set.
    ExpectCreationColours(form, 0);
    ExpectCreationColours(form, 1);
}

TEST_P(ColourScheme, ChoosingTheSchemeInForceAppliesItAgain)
{
    const SchemeCase& c = GetParam();
    TForm1 form;
    form.FormCreate({});
    (form.*c.command)();
    SimulateLoad(form, MakeVectors(4));
    // Cyan differs from entry 0 of both palettes, so the last check passes only if the second
    // command deals the colours again.
    form.VectorSeries[0]->SetSeriesColor(Qt::cyan);
    (form.*c.command)();
    // The panels were made after the first command and so began with creation colours. Under
    // Black, a command that did nothing when its scheme was already stored would leave this one
    // white.
    EXPECT_EQ(form.Charts[1]->Color(), Argb(c.background));
    EXPECT_EQ(form.Charts[1]->LeftAxis().LabelsFont.Color, Argb(c.foreground));
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), Argb((*c.palette)[0]));
}

INSTANTIATE_TEST_SUITE_P(Schemes, ColourScheme, testing::ValuesIn(kSchemes),
                         [](const testing::TestParamInfo<SchemeCase>& info) {
                             // This becomes the last part of the test name. GoogleTest wants such
                             // names unique and made of letters, digits and underscores, so a new
                             // case needs a name of that kind.
                             return std::string(info.param.name);
                         });

TEST(ColourSchemeCloseButtons, LightSalmonExactlyOnOpaqueBlack)
{
    struct Row {
        TAlphaColor background;
        TAlphaColor expected;
    };
    // The comparison covers the full value including alpha: one step off in blue, or an alpha of
    // FE instead of FF, already gives the red text.
    const Row rows[] = {
        {0xFF000000, 0xFFFFA07A},
        {0x00000000, 0xFFFF0000},  // transparent black is not opaque black
        {0xFF000001, 0xFFFF0000},
        {0xFE000000, 0xFFFF0000},
        {0xFFFFFFFF, 0xFFFF0000},
        {0xFF101010, 0xFFFF0000},
    };
    // One form serves all the rows, so the second row also shows that the light salmon set by the
    // first one is taken back to red.
    TForm1 form;
    form.FormCreate({});
    form.AddChart();
    form.AddChart();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.background);
        // Written directly, because the menu commands can store just the two backgrounds of the
        // schemes.
        form.BackgroundColour = row.background;
        form.ApplyColourScheme();
        for (qsizetype p = 0; p < 2; ++p) {
            EXPECT_EQ(form.CloseButtons[p]->FontColor(), Argb(row.expected));
            EXPECT_EQ(form.ReverseButtons[p]->FontColor(), Argb(0xFFFF0000));
        }
    }
}

TEST(AssignSeries0Colours, OneCounterAcrossPanelsWrapsAtEleven)
{
    struct Row {
        const char* name;
        std::vector<int> seriesPerPanel;
    };
    // In UnevenPanels the empty second panel uses up no colour: the first panel takes entries 0
    // and 1, and the third goes on with entry 2. The two longer rows run past the end of the
    // palette.
    const Row rows[] = {
        {"OnePerPanel", {1, 1, 1, 1, 1}},
        {"UnevenPanels", {2, 0, 3, 1}},
        {"ThirteenOnOnePanel", {13}},
        {"FourteenAcrossPanels", {5, 5, 4}},
    };
    for (const SchemeCase& scheme : kSchemes) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << scheme.name << " " << row.name);
            TForm1 form;
            form.FormCreate({});
            (form.*scheme.command)();
            // The expected order is recorded while the panels are built, so the check does not
            // lean on the form's own list.
            std::vector<TFastLineSeries*> displayOrder;
            for (int count : row.seriesPerPanel) {
                form.AddChart();
                for (int s = 0; s < count; ++s) {
                    auto* series = new TFastLineSeries(&form);
                    series->SetParentChart(form.Charts.constLast());
                    form.Panels().AppendVector(series);
                    displayOrder.push_back(series);
                }
            }
            form.AssignSeries0Colours();
            // Taking k modulo 11 gives series 10 the last entry, series 11 entry 0 again and
            // series 12 entry 1, whichever panel they are on.
            for (size_t k = 0; k < displayOrder.size(); ++k)
                EXPECT_EQ(displayOrder[k]->SeriesColor(), Argb((*scheme.palette)[k % 11])) << "series " << k;
            // Says the wrap a second time without the modulo, for the rows long enough to have a
            // thirteenth series.
            if (displayOrder.size() >= 13) {
                EXPECT_EQ(displayOrder[11]->SeriesColor(), displayOrder[0]->SeriesColor());
                EXPECT_EQ(displayOrder[12]->SeriesColor(), displayOrder[1]->SeriesColor());
            }
        }
    }
}

TEST(AssignSeries0Colours, ThirdAndSixthSeriesShareLightGreenInBlack)
{
    TForm1 form;
    form.FormCreate({});
    form.MenuItemGraphBlackClick();
    // Six vectors are the fewest that reach palette entry 5, the second of the two equal ones.
    SimulateLoad(form, MakeVectors(6));
    EXPECT_EQ(form.VectorSeries[2]->SeriesColor(), Argb(0xFF90EE90));
    EXPECT_EQ(form.VectorSeries[5]->SeriesColor(), Argb(0xFF90EE90));
}

TEST(AssignSeries0Colours, DetachedSeriesAreSkipped)
{
    TForm1 form;
    form.FormCreate({});
    SimulateLoad(form, MakeVectors(3));
    // The series stays in VectorSeries but has no panel, the state in which closing a panel leaves
    // it.
    form.VectorSeries[1]->SetParentChart(nullptr);
    form.VectorSeries[1]->SetSeriesColor(Qt::cyan);
    form.AssignSeries0Colours();
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), Argb(kWhite[0]));
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), QColor(Qt::cyan));
    // The third vector gets entry 1, not 2: the skipped series does not advance the counter.
    EXPECT_EQ(form.VectorSeries[2]->SeriesColor(), Argb(kWhite[1]));
}

TEST(ColourLifecycle, WindowCreationStoresWhiteAndAppliesNothing)
{
    TForm1 form;
    // Added before FormCreate runs, so there is already a panel on which a wrongly applied scheme
    // could show.
    form.AddChart();
    // Set to black beforehand, so that the white found afterwards must have been stored by
    // FormCreate.
    form.BackgroundColour = 0xFF000000;
    form.FormCreate({});
    EXPECT_EQ(form.BackgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ(form.ForegroundColour, 0xFF000000u);
    EXPECT_EQ(form.SeriesPalette, kWhite);
    ExpectCreationColours(form, 0);
}

TEST(ColourLifecycle, NewPanelIgnoresTheStoredScheme)
{
    TForm1 form;
    form.FormCreate({});
    form.MenuItemGraphBlackClick();
    // AddChart comes after the command. The stored black scheme reaches a panel when it is
    // applied, not when the panel is made.
    form.AddChart();
    ExpectCreationColours(form, 0);
}

TEST(ColourLifecycle, LoadWithStartBlackEndsBlack)
{
    TForm1 form;
    form.FormCreate({});
    form.StartBlack = true;
    // White is chosen after StartBlack is set, so the black seen below must come from the load.
    // SimulateLoad runs the black command once the series are attached, then deals the palette.
    form.MenuItemGraphWhiteClick();
    SimulateLoad(form, MakeVectors(2));
    EXPECT_EQ(form.Charts[0]->Color(), Argb(0xFF000000));
    EXPECT_EQ(form.CloseButtons[1]->FontColor(), Argb(0xFFFFA07A));
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), Argb(kBlack[1]));
}

TEST(ColourLifecycle, SeparateAppliesTheStoredSchemeCombineKeepsThePanelColours)
{
    TForm1 form;
    form.FormCreate({});
    SimulateLoad(form, MakeVectors(3));
    // Stored, not applied: as after choosing black and loading again.
    form.BackgroundColour = BlackScheme.Background;
    // The fields are set without a menu command, so the panels on screen keep their creation
    // colours until something applies the scheme.
    form.ForegroundColour = BlackScheme.Foreground;
    form.SeriesPalette = BlackScheme.Palette;

    form.MenuItemGraphCombineClick();
    ExpectCreationColours(form, 0);
    // Combining deals the series colours from the stored palette although the panel itself keeps
    // its creation colours.
    for (qsizetype s = 0; s < 3; ++s)
        EXPECT_EQ(form.VectorSeries[s]->SeriesColor(), Argb(kBlack[static_cast<size_t>(s)]));

    // Separating goes further and applies the whole stored scheme: background, foreground and
    // close button as well as the series.
    form.MenuItemGraphSeparateClick();
    for (qsizetype p = 0; p < 3; ++p) {
        EXPECT_EQ(form.Charts[p]->Color(), Argb(0xFF000000));
        EXPECT_EQ(form.Charts[p]->Title().Font.Color, Argb(0xFFFFFFFF));
        EXPECT_EQ(form.CloseButtons[p]->FontColor(), Argb(0xFFFFA07A));
        EXPECT_EQ(form.ReverseButtons[p]->FontColor(), Argb(0xFFFF0000));
    }
}

TEST(ColourLifecycle, CloseKeepsColoursAndTheSchemeDealsAgainWithoutTheGap)
{
    TForm1 form;
    form.FormCreate({});
    SimulateLoad(form, MakeVectors(4));
    // The argument is a panel index. The series on that panel is detached but keeps its place in
    // VectorSeries, so the indexes below still refer to the vectors as loaded.
    form.ChartCloseClick(1);
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), Argb(kWhite[0]));
    EXPECT_EQ(form.VectorSeries[2]->SeriesColor(), Argb(kWhite[2]));
    EXPECT_EQ(form.VectorSeries[3]->SeriesColor(), Argb(kWhite[3]));

    form.MenuItemGraphWhiteClick();
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor(), Argb(kWhite[0]));
    // The counter now passes over the detached series: vector 0 takes entry 0, vector 2 entry 1
    // and vector 3 entry 2. Vector 1 still has its old entry 1, the same colour vector 2 has now.
    EXPECT_EQ(form.VectorSeries[2]->SeriesColor(), Argb(kWhite[1]));
    EXPECT_EQ(form.VectorSeries[3]->SeriesColor(), Argb(kWhite[2]));
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), Argb(kWhite[1]));  // detached: untouched
    // Carries out pending deletions while the form still exists.
    FlushDeferredDeletes();
}

TEST(ColourLifecycle, ReverseKeepsColours)
{
    TForm1 form;
    form.FormCreate({});
    SimulateLoad(form, MakeVectors(2));
    form.MenuItemGraphBlackClick();
    // Read after the black command, so the comparison is with the colour the scheme has just
    // dealt.
    const QColor before = form.VectorSeries[1]->SeriesColor();
    form.ReverseChart(1);
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), before);
    EXPECT_EQ(form.Charts[1]->Color(), Argb(0xFF000000));
}
