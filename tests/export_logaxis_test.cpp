// The SVG of a panel with logarithmic axes or engineering labels: coordinates follow log10 of
// the values, grid and labels are the ticks the panel drew, and with the options off again the
// file is the plain one, byte for byte.

#include "export/svgdocument.h"
#include "export_testpanels.h"
#include "printers.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

class ExportLog : public ::testing::Test {
protected:
    QByteArray Write()
    {
        const QString name = dir.filePath(QStringLiteral("panel-%1.svg").arg(written++));
        EXPECT_TRUE(form.WriteChartSVGFile(0, name));
        return ReadAll(name);
    }
    static std::vector<QPointF> Points(const TSvgElement& polyline)
    {
        std::vector<QPointF> points;
        const QStringList pairs = polyline.attributes.value(QStringLiteral("points")).toString().split(u' ', Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const QStringList xy = pair.split(u',');
            points.emplace_back(xy.value(0).toDouble(), xy.value(1).toDouble());
        }
        return points;
    }

    QTemporaryDir dir;
    TForm1 form;
    int written{0};
};

}  // namespace

TEST_F(ExportLog, CoordinatesGridAndLabelsFollowLog10)
{
    // Five decades on X (and a point at x = 0 and one below), y = x * 1e-15.
    TChart* chart = AddTestPanel(form, QStringLiteral("log"),
                                 {{{0, 1e-15}, {1, 1e-15}, {10, 1e-14}, {100, 1e-13}, {-3, 1e-12}, {1000, 1e-12}, {1e4, 1e-11}}});
    chart->BottomAxis().SetLogarithmic(true);
    chart->LeftAxis().SetLogarithmic(true);
    chart->BottomAxis().LabelStyle = TLabelStyle::Engineering;
    chart->LeftAxis().LabelStyle = TLabelStyle::Engineering;
    PaintOnce(*chart, QSize(600, 400));
    ASSERT_EQ(chart->BottomAxis().Minimum(), 1.0);
    ASSERT_EQ(chart->BottomAxis().Maximum(), 1e4);
    const QList<TSvgElement> elements = ParseWellFormed(Write());

    const QList<TSvgElement> lines = ElementsNamed(elements, QStringLiteral("polyline"));
    ASSERT_EQ(lines.size(), 1);
    const std::vector<QPointF> points = Points(lines[0]);
    // The points <= 0 on X are left out; the others sit at log10 of their values.
    ASSERT_EQ(points.size(), 5u);
    const double xs[] = {1, 10, 100, 1000, 1e4};
    for (size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(points[i].x(), std::log10(xs[i]) / 4 * 1000, 0.01);
        EXPECT_NEAR(points[i].y(), 1000 - (std::log10(xs[i] * 1e-15) + 15) / 4 * 1000, 0.01);
    }

    // Grid lines at the labelled decades, labels as the panel wrote them.
    QStringList bottomTexts;
    for (const TSvgElement& text : ElementsNamed(elements, QStringLiteral("text")))
        if (text.attributes.value(QStringLiteral("text-anchor")) == QStringLiteral("middle") &&
            text.attributes.value(QStringLiteral("class")) == QStringLiteral("small"))
            bottomTexts << text.text;
    QStringList shown(chart->BottomAxis().TickText.begin(), chart->BottomAxis().TickText.end());
    EXPECT_EQ(bottomTexts, shown);
    EXPECT_TRUE(shown.contains(QStringLiteral("1k"))) << shown.join(u' ').toStdString();
    QStringList leftTexts;
    for (const TSvgElement& text : ElementsNamed(elements, QStringLiteral("text")))
        if (text.attributes.value(QStringLiteral("text-anchor")) == QStringLiteral("end"))
            leftTexts << text.text;
    EXPECT_TRUE(leftTexts.contains(QStringLiteral("10f"))) << leftTexts.join(u' ').toStdString();

    int majors = 0;
    int minors = 0;
    for (const TSvgElement& line : ElementsNamed(elements, QStringLiteral("line"))) {
        if (line.attributes.value(QStringLiteral("stroke")) != QStringLiteral("red"))
            continue;
        if (line.attributes.hasAttribute(QStringLiteral("stroke-opacity"))) {
            ++minors;
            continue;
        }
        ++majors;
        // A vertical grid line sits at log10 of a decade of X.
        if (line.attributes.value(QStringLiteral("y1")) == QStringLiteral("0")) {
            const double x = line.attributes.value(QStringLiteral("x1")).toDouble();
            const double decade = x / 1000 * 4;
            EXPECT_NEAR(decade, std::round(decade), 0.005) << x;
        }
    }
    EXPECT_EQ(majors, chart->BottomAxis().TickValue.size() + chart->LeftAxis().TickValue.size());
    EXPECT_EQ(minors, chart->BottomAxis().MinorTickValue.size() + chart->LeftAxis().MinorTickValue.size());
    EXPECT_GT(minors, 0);
}

TEST_F(ExportLog, OptionsOffAgainWriteThePlainFile)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("plain"), {{{1, 2}, {10, -3}, {100, 40}}});
    PaintOnce(*chart, QSize(500, 300));
    const QByteArray plain = Write();

    chart->BottomAxis().SetLogarithmic(true);
    chart->LeftAxis().LabelStyle = TLabelStyle::Engineering;
    PaintOnce(*chart, QSize(500, 300));
    const QByteArray shown = Write();
    EXPECT_NE(shown, plain);

    chart->BottomAxis().SetLogarithmic(false);
    chart->LeftAxis().LabelStyle = TLabelStyle::Format;
    PaintOnce(*chart, QSize(500, 300));
    EXPECT_EQ(Write(), plain);
}
