// A new chart panel: its place in the shared arrays, its settings, its two buttons and the
// events wired to the window.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/speedbutton.h"
#include "printers.h"

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

// The size checks use ASSERT, not EXPECT, because the lines after them index element 0; on an
// empty list they must stop the test before that access.
TEST(AddChart, OnEmptyArraysGivesOnePanelAndItsButtons)
{
    TForm1 form;
    ASSERT_TRUE(form.Charts.isEmpty());
    form.AddChart();
    ASSERT_EQ(form.Charts.size(), 1);
    ASSERT_EQ(form.CloseButtons.size(), 1);
    ASSERT_EQ(form.ReverseButtons.size(), 1);
    EXPECT_EQ(form.Charts[0]->parentWidget(), form.ClientArea);
    EXPECT_EQ(form.CloseButtons[0]->parentWidget(), form.Charts[0]);
    EXPECT_EQ(form.ReverseButtons[0]->parentWidget(), form.Charts[0]);
    EXPECT_NE(form.CloseButtons[0], form.ReverseButtons[0]);
}

TEST(AddChart, RepeatedCallsKeepCreationOrderAndPairButtonsWithPanels)
{
    TForm1 form;
    std::vector<TChart*> made;
    for (int i = 0; i < 6; ++i) {
        form.AddChart();
        // The pointer is read right after each call, so made holds the creation order
        // independently of the final list. Were a new panel put in front instead, constLast()
        // would return the first panel in each round and the comparison would fail from the second
        // one on.
        made.push_back(form.Charts.constLast());
    }
    ASSERT_EQ(form.Charts.size(), 6);
    ASSERT_EQ(form.CloseButtons.size(), 6);
    ASSERT_EQ(form.ReverseButtons.size(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(testing::Message() << "panel " << i);
        EXPECT_EQ(form.Charts[i], made[static_cast<size_t>(i)]);
        EXPECT_EQ(form.CloseButtons[i]->parentWidget(), form.Charts[i]);
        EXPECT_EQ(form.ReverseButtons[i]->parentWidget(), form.Charts[i]);
    }
}

TEST(AddChart, PanelSettings)
{
    TForm1 form;
    form.AddChart();
    TChart& chart = *form.Charts[0];
    EXPECT_FALSE(chart.View3DWalls);
    EXPECT_TRUE(chart.AxisVisible);
    // This form is never shown, so isVisible() would be false whatever the panel's own state.
    // isHidden() asks about the panel itself.
    EXPECT_FALSE(chart.isHidden());
    EXPECT_FALSE(chart.View3D);
    EXPECT_EQ(chart.LeftAxis().AxisValuesFormat, QStringLiteral("#.##E-0"));
    EXPECT_EQ(chart.BottomAxis().AxisValuesFormat, QStringLiteral("#.##E-0"));
    EXPECT_TRUE(chart.BottomAxis().Title.Font.Bold);
    EXPECT_TRUE(chart.LeftAxis().Title.Font.Bold);
    EXPECT_EQ(chart.Legend().LegendStyle, lsSeries);
    // fromRgba() reads the number as alpha, red, green, blue, so this is opaque white.
    EXPECT_EQ(chart.Color(), QColor::fromRgba(0xFFFFFFFF));
    EXPECT_EQ(chart.MarginBottom, 1);
    EXPECT_EQ(chart.MarginTop, 1);
    EXPECT_EQ(chart.MarginLeft, 1);
    EXPECT_EQ(chart.MarginRight, 3);
    EXPECT_TRUE(chart.Title().Visible);

    // No series and empty titles: the callers give those.
    EXPECT_EQ(chart.SeriesCount(), 0);
    EXPECT_TRUE(chart.Title().Text.isEmpty());
    EXPECT_TRUE(chart.LeftAxis().Title.Caption.isEmpty());
    EXPECT_TRUE(chart.BottomAxis().Title.Caption.isEmpty());
}

TEST(AddChart, PanelEventsReachTheWindowHandlers)
{
    TForm1 form;
    form.AddChart();
    TChart* chart = form.Charts[0];
    // disconnect() answers whether the very connection existed.
    EXPECT_TRUE(QObject::disconnect(chart, &TChart::OnMouseLeave, &form, &TForm1::ChartMouseExit));
    EXPECT_TRUE(QObject::disconnect(chart, &TChart::OnMouseMove, &form, &TForm1::ChartMouseMove));
    EXPECT_TRUE(QObject::disconnect(chart, &TChart::OnGetAxisLabel, &form, &TForm1::ChartGetAxisLabel));
    // The slot is part of the match, so each button is asked about its own handler. Taking these
    // connections away leaves the crossed pairs checked below unaffected.
    EXPECT_TRUE(QObject::disconnect(form.CloseButtons[0], &TSpeedButton::OnMouseUp, &form,
                                    &TForm1::ChartMouseUp));
    EXPECT_TRUE(QObject::disconnect(form.ReverseButtons[0], &TSpeedButton::OnMouseUp, &form,
                                    &TForm1::ChartReverseMouseUp));
    // And not crossed over.
    EXPECT_FALSE(QObject::disconnect(form.CloseButtons[0], &TSpeedButton::OnMouseUp, &form,
                                     &TForm1::ChartReverseMouseUp));
    EXPECT_FALSE(QObject::disconnect(form.ReverseButtons[0], &TSpeedButton::OnMouseUp, &form,
                                     &TForm1::ChartMouseUp));
}

namespace {

struct ButtonCase {
    const char* name;
    bool close;
    // In the panel's coordinates, since geometry() is relative to the parent widget.
    QPoint position;
    QString text;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ButtonCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const ButtonCase& c, std::ostream* os)
{
    *os << c.name;
}

class PanelButton : public testing::TestWithParam<ButtonCase> {};

// Pixels of the button's face that are clearly red.
int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The comparison adds 0 or 1. Antialiased edges do not count: red half blended into
            // white is about (255, 128, 128) and fails the green limit.
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return red;
}

}  // namespace

TEST_P(PanelButton, PlaceSizeAndBoldRedText)
{
    const ButtonCase& c = GetParam();
    TForm1 form;
    form.AddChart();
    // No window is shown here, so the area gets its size by hand before the panels are arranged in
    // it.
    form.ClientArea->resize(672, 512);
    form.ArrangeCharts();
    TSpeedButton* button = c.close ? form.CloseButtons[0] : form.ReverseButtons[0];
    EXPECT_EQ(button->geometry(), QRect(c.position, QSize(16, 22)));
    EXPECT_EQ(button->height(), TSpeedButton::DefaultHeight);
    EXPECT_EQ(button->text(), c.text);
    EXPECT_EQ(button->FontColor(), QColor::fromRgba(0xFFFF0000));
    EXPECT_TRUE(button->font().bold());
    // Family and size are compared with the application's font and not with fixed values, so the
    // test holds on machines with other default fonts.
    EXPECT_EQ(button->font().family(), QApplication::font().family());
    EXPECT_EQ(button->font().pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(button->isHidden());

    // The letter is drawn in red.
    const QImage face = button->grab().toImage();
    // The limit is low because the number of fully red pixels depends on the font that draws the
    // letter.
    EXPECT_GT(RedPixels(face), 5);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PanelButton,
                         testing::Values(ButtonCase{"Close", true, {2, 2}, QStringLiteral("X")},
                                         ButtonCase{"Reverse", false, {2, 20}, QStringLiteral("R")}),
                         [](const testing::TestParamInfo<ButtonCase>& info) {
                             // googletest accepts just letters, digits and underscores in these
                             // names, and they must be unique within the suite.
                             return std::string(info.param.name);
                         });

TEST(AddChart, ButtonsGoWithTheirPanel)
{
    TForm1 form;
    form.AddChart();
    // A QPointer turns null when its object is destroyed; a plain pointer would keep the old
    // address and could show nothing.
    QPointer<TSpeedButton> closeButton = form.CloseButtons[0];
    QPointer<TSpeedButton> reverseButton = form.ReverseButtons[0];
    TChart* chart = form.Charts[0];
    // The chart's pointer is fetched before this call and the delete comes after it, so the form's
    // lists are dealt with before the panel goes.
    form.Panels().TakeAll();
    delete chart;  // the test stands in for the owner
    EXPECT_TRUE(closeButton.isNull());
    EXPECT_TRUE(reverseButton.isNull());
}

TEST(AddChart, BothButtonsShowOnTheDrawnPanel)
{
    TForm1 form;
    form.FormCreate({});
    form.AddChart();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.ArrangeCharts();
    // grab() paints child widgets too, so both buttons are in the picture, at their panel
    // coordinates.
    const QImage panel = form.Charts[0]->grab().toImage();
    // Red text in the X button's cell (rows 2..19) and the R button's (rows 24..41).
    EXPECT_GT(RedPixels(panel.copy(2, 2, 16, 18)), 5);
    // Buttons 22 high at y 2 and y 20 cover rows 2..23 and 20..41, so they overlap in rows 20..23.
    // Both cells leave those rows out, and red found in one cannot come from the other button's
    // letter.
    EXPECT_GT(RedPixels(panel.copy(2, 24, 16, 18)), 5);
}

TEST(AddChart, AxisLabelsUseTheScientificFormatFromTheStart)
{
    TForm1 form;
    form.FormCreate({});
    form.AddChart();
    form.ClientArea->resize(672, 512);
    form.ArrangeCharts();
    TChart* chart = form.Charts[0];
    auto* series = new TFastLineSeries(&form);
    series->SetParentChart(chart);
    series->AddXY(0.00125, 1500);
    series->AddXY(0.005, 4000);
    form.Panels().AppendVector(series);

    QStringList labels;
    // Slots run in the order they were connected. The form's handler was connected in AddChart(),
    // so this one sees the text after that handler has set it.
    QObject::connect(chart, &TChart::OnGetAxisLabel, chart,
                     [&](TChartAxis* axis, TFastLineSeries*, int, QString& text) {
                         if (axis == &chart->LeftAxis() || axis == &chart->BottomAxis())
                             labels << text;
                     });
    // Painting happens inside the call, so the labels are complete when it returns.
    chart->grab();
    // With no labels the loop below would pass without checking anything.
    ASSERT_FALSE(labels.isEmpty());
    // One non-zero digit, then at most two decimals that do not end in 0, then the exponent.
    // "1.25E-3" and "2E3" match; "1.50E3" and "15E2" do not. Zero has its own two forms.
    const QRegularExpression scientific(QStringLiteral("^(-?[1-9](\\.[0-9]?[1-9])?E-?[0-9]+|0E0|0)$"));
    for (const QString& label : labels)
        EXPECT_TRUE(scientific.match(label).hasMatch()) << label.toStdString();
    // The y values run from 1500 to 4000, and either label is accepted so that the test does not
    // depend on the tick step.
    EXPECT_TRUE(labels.contains(QStringLiteral("1.5E3")) || labels.contains(QStringLiteral("2E3")));
}
