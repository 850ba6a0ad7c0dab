// A real simulation output, loaded and drawn by the window, exported: the files' names, their
// grid lines against the ticks the panels drew, and the documents rendered back by an SVG
// renderer as the plots they show.

#include "data/textfile.h"
#include "export_testpanels.h"
#include "printers.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int kImageSize = 600;  // the 1200-unit view box at half scale

// Pixel of a drawing coordinate in the rendered image.
double ImagePixel(double coordinate) { return (coordinate + 100) * kImageSize / 1200.0; }

bool IsBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 100 && qGreen(c) < 100; }
// Thin lines come out antialiased at half scale: pink rather than pure red.
bool IsRedish(QRgb c) { return qRed(c) > 200 && qRed(c) - qGreen(c) > 50 && qRed(c) - qBlue(c) > 50; }

class ExportRealFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        TTextFile file;
        file.Open(QStringLiteral(ZINTRA_SOURCE_DIR "/examples/rc_lowpass.csv"));
        form.LoadCSVFile(file);
        file.Close();
        form.resize(900, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_EQ(form.Charts.size(), 2);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const TChart* c : std::as_const(form.Charts))
                if (c->LeftAxis().Tick.isEmpty() || c->BottomAxis().Tick.isEmpty())
                    return false;
            return true;
        }));
    }

    QTemporaryDir dir;
    TForm1 form;
};

TEST_F(ExportRealFile, OneFilePerPanelWithTheTicksItDrew)
{
    QStringList failed;
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")), &failed);
    EXPECT_EQ(failed, QStringList());
    ASSERT_EQ(written, (QStringList{dir.filePath(QStringLiteral("run-0-V(in)vstime.svg")),
                                    dir.filePath(QStringLiteral("run-1-V(out)vstime.svg"))}));
    const QStringList titles = {QStringLiteral("V(in) vs time"), QStringLiteral("V(out) vs time")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TChart& chart = *form.Charts[i];
        QString error;
        const QList<TSvgElement> elements = ParseSvg(ReadAll(written[i]), &error);
        ASSERT_EQ(error, QString());
        qsizetype grid = 0;
        for (const TSvgElement& line : ElementsNamed(elements, QStringLiteral("line")))
            grid += line.attributes.value(QStringLiteral("stroke")) == QStringLiteral("red");
        EXPECT_EQ(grid, chart.LeftAxis().Tick.size() + chart.BottomAxis().Tick.size());
        const QList<TSvgElement> texts = ElementsNamed(elements, QStringLiteral("text"));
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.constLast().text, titles[i]);
        const QList<TSvgElement> polylines = ElementsNamed(elements, QStringLiteral("polyline"));
        ASSERT_EQ(polylines.size(), 1);
        const QStringList points =
            polylines[0].attributes.value(QStringLiteral("points")).toString().split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(points.size(), chart.Series(0)->Count());
    }
}

// After the real close command, indices count the panels that remain.
TEST_F(ExportRealFile, IndicesAfterClosingAPanel)
{
    form.ChartCloseClick(0);
    ASSERT_EQ(form.Charts.size(), 1);
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")));
    EXPECT_EQ(written, QStringList{dir.filePath(QStringLiteral("run-0-V(out)vstime.svg"))});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"run-0-V(out)vstime.svg"});
}

// Rendered back, each document shows its series where the data puts it.
TEST_F(ExportRealFile, RendersAsThePlotItShows)
{
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")));
    ASSERT_EQ(written.size(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QSvgRenderer renderer(written[i]);
        ASSERT_TRUE(renderer.isValid());
        QImage image(kImageSize, kImageSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            renderer.render(&painter);
        }
        const TChart& chart = *form.Charts[i];
        const TFastLineSeries& series = *chart.Series(0);
        const double xMin = chart.BottomAxis().Minimum();
        const double xMax = chart.BottomAxis().Maximum();
        const double yMin = chart.LeftAxis().Minimum();
        const double yMax = chart.LeftAxis().Maximum();
        int checked = 0;
        for (int j = 0; j < series.Count(); j += 25) {
            const double px = ImagePixel((series.XValues()[j] - xMin) / (xMax - xMin) * 1000);
            const double py = ImagePixel(1000 - (series.YValues()[j] - yMin) / (yMax - yMin) * 1000);
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx) {
                    const QPoint p(static_cast<int>(std::lround(px)) + dx, static_cast<int>(std::lround(py)) + dy);
                    found = image.rect().contains(p) && IsBlue(image.pixel(p));
                }
            EXPECT_TRUE(found) << "no blue line near point " << j << " at " << px << "," << py;
            ++checked;
        }
        EXPECT_GT(checked, 10);
        // The frame's corners are inside the image and the grid is drawn.
        int red = 0;
        for (int y = 0; y < kImageSize; ++y)
            red += IsRedish(image.pixel(kImageSize / 2 + 7, y));
        EXPECT_GT(red, 0);
        // Title text above the frame, centred (this renderer ignores the style sheet's size).
        int dark = 0;
        for (int y = 10; y < 40; ++y)
            for (int x = 250; x < 350; ++x)
                dark += qGray(image.pixel(x, y)) < 160;
        EXPECT_GT(dark, 5);
    }
}

}  // namespace
