// Several runs in the window: files added to compare drawn with their vectors, refusals that
// change nothing, the panel commands on the added series, loads, the difference panels and the
// tolerance dialog.
#include "app/batch.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "comparison/comparefeature.h"
#include "comparison/runshade.h"
#include "comparison/tolerancedialog.h"
#include "cursors/cursorsfeature.h"
#include "cursors/measuretable.h"
#include "data/textfile.h"
#include "modal.h"
#include "panels/speedbutton.h"
#include "printers.h"
#include "settings_guard.h"
#include "testfile.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSet>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A table file: header "X,NAMES", then rows (x, f_k(x)) for x = from, from + step, ... <= to.
QByteArray Table(const QString& x, const QStringList& names, double step, double to,
                 const std::function<double(int k, double x)>& f)
{
    QByteArray text = x.toUtf8();
    for (const QString& n : names)
        text += ",\"" + n.toUtf8() + "\"";
    text += "\n";
    const int rows = static_cast<int>(std::floor(to / step + 1e-9)) + 1;
    for (int r = 0; r < rows; ++r) {
        const double t = r * step;
        text += QByteArray::number(t, 'g', 17);
        for (int k = 0; k < names.size(); ++k)
            text += "," + QByteArray::number(f(k, t), 'g', 17);
        text += "\n";
    }
    return text;
}

double Ramp(int k, double x) { return x + k; }

class CompareWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TForm1 form;

    QString Write(const QString& name, const QByteArray& bytes)
    {
        return WriteTestFile(dir, name.toLatin1().constData(), bytes);
    }
    void Load(const QString& path)
    {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    }
    TCompareFeature& Compare() { return form.Compare(); }
    // The first file: V(a), V(b) on a 0.1 grid; the second: V(b), V(c) on a 0.07 grid.
    void LoadFirstAndAddSecond()
    {
        Load(Write("first.csv", Table("time", {"V(a)", "V(b)"}, 0.1, 2.0, Ramp)));
        ASSERT_EQ(Compare().AddFile(Write("second.csv", Table("time", {"V(b)", "V(c)"}, 0.07, 2.0, Ramp))), QString());
    }
    TChart* PanelOf(int vector) const { return form.VectorSeries[vector]->ParentChart(); }
    QStringList Titles() const
    {
        QStringList titles;
        for (const TChart* chart : form.Charts)
            titles << chart->Title().Text.join(u'|');
        return titles;
    }
    std::vector<QColor> BaseColours() const
    {
        std::vector<QColor> colours;
        for (const TFastLineSeries* s : form.VectorSeries)
            colours.push_back(s->SeriesColor());
        return colours;
    }
};

TEST_F(CompareWindow, AddedVectorsGoOnTheirVectorsPanelsAndNewNamesGetTheirOwn)
{
    LoadFirstAndAddSecond();
    ASSERT_EQ(Compare().RunCount(), 1);
    EXPECT_EQ(Compare().RunName(0), QStringLiteral("second"));
    TFastLineSeries* b = Compare().RunSeries(0, 0);
    TFastLineSeries* c = Compare().RunSeries(0, 1);
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->ParentChart(), PanelOf(1)) << "V(b) of the second file on V(b)'s panel";
    EXPECT_EQ(form.Charts.size(), 3);
    ASSERT_TRUE(c->ParentChart());
    EXPECT_EQ(c->ParentChart()->Title().Text, QStringList{"V(c) vs time"});
    EXPECT_FALSE(form.Charts.mid(0, 2).contains(c->ParentChart()));
    // Its own points, not the first file's: 0.07 steps up to 2.
    EXPECT_EQ(b->Count(), 29);
    EXPECT_DOUBLE_EQ(b->XValues()[1], 0.07);
    EXPECT_DOUBLE_EQ(b->YValues()[1], 0.07);

    // Named with the file in legend and read-out; both lines of that panel in its legend.
    EXPECT_EQ(b->LegendTitle(), QStringLiteral("V(b) \u2014 second"));
    EXPECT_TRUE(b->ShowInLegend());
    EXPECT_TRUE(form.VectorSeries[1]->ShowInLegend());
    EXPECT_FALSE(form.VectorSeries[0]->ShowInLegend()) << "a panel of one file alone stays as it was";

    // A shade of V(b)'s colour told apart from it at a glance, and readable on the white background.
    const QColor base = form.VectorSeries[1]->SeriesColor();
    const QColor shade = b->SeriesColor();
    EXPECT_GE(ColourDistance(shade, base), 20.0);
    EXPECT_GE(ColourDistance(shade, Qt::white), 40.0);
    // The first file's own colours are those it has alone.
    TForm1 alone;
    TTextFile file;
    file.Open(dir.filePath("first.csv"));
    alone.LoadCSVFile(file);
    for (qsizetype k = 0; k < alone.VectorSeries.size(); ++k)
        EXPECT_EQ(form.VectorSeries[k]->SeriesColor(), alone.VectorSeries[k]->SeriesColor()) << k;
}

TEST_F(CompareWindow, BlankHeadersMatchByPosition)
{
    Load(Write("first.dat", "time a b\n0 1 2\n1 2 3\n2 3 4\n"));
    const QString other = Write("other.dat", "time x y z\n0 1 2 3\n0.5 1 2 3\n2 3 4 5\n");
    ASSERT_EQ(Compare().AddFile(other), QString());
    // The header without commas gives no names unless asked, so vectors pair by position.
    EXPECT_EQ(Compare().RunSeries(0, 0)->ParentChart(), PanelOf(0));
    EXPECT_EQ(Compare().RunSeries(0, 1)->ParentChart(), PanelOf(1));
    ASSERT_TRUE(Compare().RunSeries(0, 2)->ParentChart());
    EXPECT_EQ(form.Charts.size(), 3) << "the third vector has no partner";
}

TEST_F(CompareWindow, RefusalsSayWhyAndChangeNothing)
{
    Load(Write("first.csv", Table("time", {"V(a)", "V(b)"}, 0.1, 1.0, Ramp)));
    const QString freq = Write("freq.csv", Table("freq", {"V(a)"}, 0.1, 1.0, Ramp));
    const QString upper = Write("upper.csv", Table("TIME", {"V(a)"}, 0.1, 1.0, Ramp));
    const QString broken = Write("broken.csv", "time,\"V(a)\"\n0,1\n0.1,zwei\n");
    struct TCase {
        const char* name;
        QString file;
        const char* says;
    } cases[] = {
        {"another first column", freq, "first columns differ"},
        {"a missing file", dir.filePath("none.csv"), "Cannot open file"},
        {"a value that is no number", broken, "was not added"},
        {"the file shown", dir.filePath("first.csv"), "already in the window"},
    };
    const QStringList titles = Titles();
    const std::vector<QColor> colours = BaseColours();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = Compare().AddFile(c.file);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_EQ(Compare().RunCount(), 0);
        EXPECT_EQ(Titles(), titles);
        EXPECT_EQ(BaseColours(), colours);
        for (const TChart* chart : form.Charts)
            EXPECT_EQ(chart->SeriesCount(), 1);
    }
    EXPECT_EQ(Compare().AddFile(upper), QString()) << "first columns compare without regard to case";
    EXPECT_EQ(Compare().AddFile(upper).contains(QLatin1String("already")), true);
}

TEST_F(CompareWindow, NothingToCompareWithBeforeALoad)
{
    const QString file = Write("a.csv", Table("time", {"V(a)"}, 0.1, 1.0, Ramp));
    EXPECT_TRUE(Compare().AddFile(file).contains(QLatin1String("File|Load first")));
    EXPECT_EQ(Compare().RunCount(), 0);
    EXPECT_TRUE(form.Charts.isEmpty());
}

TEST_F(CompareWindow, ANinthFileIsRefused)
{
    Load(Write("first.csv", Table("time", {"V(a)"}, 0.1, 1.0, Ramp)));
    for (int k = 1; k <= TCompareFeature::kMaxAddedFiles; ++k)
        ASSERT_EQ(Compare().AddFile(Write(QStringLiteral("run%1.csv").arg(k), Table("time", {"V(a)"}, 0.1 + k * 0.01, 1.0, Ramp))),
                  QString()) << k;
    const int series = PanelOf(0)->SeriesCount();
    const QString error = Compare().AddFile(Write("run9.csv", Table("time", {"V(a)"}, 0.05, 1.0, Ramp)));
    EXPECT_TRUE(error.contains(QLatin1String("At most 8 files"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("run9.csv")));
    EXPECT_EQ(Compare().RunCount(), 8);
    EXPECT_EQ(PanelOf(0)->SeriesCount(), series);
    EXPECT_EQ(series, 9);
    // Eight shades, each its own and none the first file's colour.
    QList<QRgb> colours{form.VectorSeries[0]->SeriesColor().rgb()};
    for (int r = 0; r < 8; ++r) {
        const QRgb shade = Compare().RunSeries(r, 0)->SeriesColor().rgb();
        EXPECT_FALSE(colours.contains(shade)) << r;
        colours << shade;
    }
}

// Every series colour of both schemes: the added file's line is told apart from its vector's at
// a glance (a distance of 20 in L*a*b*) and reads on the background (40).
TEST_F(CompareWindow, AnAddedFileIsToldApartOnWhiteAndOnBlack)
{
    QStringList names;
    for (int k = 0; k < 11; ++k)
        names << QStringLiteral("V(%1)").arg(k);
    Load(Write("first.csv", Table("time", names, 0.1, 1.0, Ramp)));
    ASSERT_EQ(Compare().AddFile(Write("second.csv", Table("time", names, 0.07, 1.0, Ramp))), QString());
    for (const bool black : {false, true}) {
        SCOPED_TRACE(black ? "black" : "white");
        if (black)
            form.MenuItemGraphBlackClick();
        const QColor background = QColor::fromRgba(form.BackgroundColour);
        for (int k = 0; k < 11; ++k) {
            const QColor base = form.VectorSeries[k]->SeriesColor();
            const QColor shade = Compare().RunSeries(0, k)->SeriesColor();
            EXPECT_GE(ColourDistance(shade, base), 20.0) << k << " " << base.name().toStdString() << " " << shade.name().toStdString();
            EXPECT_GE(ColourDistance(shade, background), 40.0) << k << " " << shade.name().toStdString();
        }
    }
}

// Tools|Dash runs beyond the second: off by default; on, the third run and later ones are
// dashed (the first and the second stay solid) and stay so through panel commands; off again,
// every run is solid. It is remembered as the other options are.
TEST_F(CompareWindow, RunsBeyondTheSecondAreDashedWhenAsked)
{
    const TSettingsGuard guard;
    form.RestoreOptions();
    Load(Write("first.csv", Table("time", {"V(a)", "V(b)"}, 0.1, 2.0, Ramp)));
    for (const char* name : {"second.csv", "third.csv", "fourth.csv"})
        ASSERT_EQ(Compare().AddFile(Write(QString::fromLatin1(name), Table("time", {"V(a)", "V(b)"}, 0.07, 2.0, Ramp))),
                  QString());
    QAction* dash = form.findChild<QAction*>(QStringLiteral("MenuItemToolsDashLaterRuns"));
    ASSERT_TRUE(dash);
    ASSERT_EQ(dash, Compare().DashAction());
    EXPECT_EQ(dash->text(), QStringLiteral("Dash runs beyond the second"));
    EXPECT_TRUE(form.MainMenu1->findChild<QMenu*>(QStringLiteral("MenuTools"))->actions().contains(dash));
    EXPECT_TRUE(dash->isCheckable());
    EXPECT_FALSE(dash->isChecked());
    auto styles = [&] {
        QList<Qt::PenStyle> seen;
        for (const TFastLineSeries* s : form.VectorSeries)
            seen << s->LinePenStyle();
        for (int r = 0; r < Compare().RunCount(); ++r)
            for (int k = 0; k < Compare().RunVectorCount(r); ++k)
                seen << Compare().RunSeries(r, k)->LinePenStyle();
        return seen;
    };
    const Qt::PenStyle solid = Qt::SolidLine, dashed = Qt::DashLine;
    const QList<Qt::PenStyle> allSolid{solid, solid, solid, solid, solid, solid, solid, solid};
    const QList<Qt::PenStyle> laterDashed{solid, solid, solid, solid, dashed, dashed, dashed, dashed};
    EXPECT_EQ(styles(), allSolid);
    dash->trigger();
    EXPECT_EQ(styles(), laterDashed);
    form.MenuItemGraphCombineClick();
    EXPECT_EQ(styles(), laterDashed) << "after Combine";
    form.MenuItemGraphSeparateClick();
    EXPECT_EQ(styles(), laterDashed) << "after Separate";
    EXPECT_TRUE(OpenZintraSettings()->value(QStringLiteral("Tools/DashLaterRuns")).toBool());
    TForm1 next;
    next.RestoreOptions();
    EXPECT_TRUE(next.Compare().DashAction()->isChecked()) << "remembered";
    dash->trigger();
    EXPECT_EQ(styles(), allSolid);
}

TEST(ColourDistance, ReadsAsLab)
{
    EXPECT_NEAR(ColourDistance(Qt::black, Qt::white), 100.0, 0.01);
    EXPECT_DOUBLE_EQ(ColourDistance(QColor(0x8A2BE2), QColor(0x8A2BE2)), 0.0);
    EXPECT_NEAR(ColourDistance(QColor(255, 0, 0), QColor(0, 0, 0)), 117.3, 0.2);  // L 53.2, a 80.1, b 67.2
}

TEST_F(CompareWindow, PanelCommandsKeepTheAddedSeriesWithTheirVector)
{
    LoadFirstAndAddSecond();
    TFastLineSeries* b = Compare().RunSeries(0, 0);
    TFastLineSeries* c = Compare().RunSeries(0, 1);

    // Close V(b)'s panel: its added series goes out of view with it, and is kept.
    form.ChartCloseClick(static_cast<int>(form.Charts.indexOf(PanelOf(1))));
    EXPECT_EQ(PanelOf(1), nullptr);
    ASSERT_TRUE(Compare().RunSeries(0, 0));
    EXPECT_EQ(b->ParentChart(), nullptr);
    EXPECT_TRUE(c->ParentChart()) << "the other panels stay";

    // Separate brings them back, each with its vector.
    form.MenuItemGraphSeparateClick();
    ASSERT_TRUE(PanelOf(1));
    EXPECT_EQ(b->ParentChart(), PanelOf(1));
    EXPECT_EQ(form.Charts.size(), 3);
    ASSERT_TRUE(c->ParentChart());
    EXPECT_EQ(c->ParentChart()->Title().Text, QStringList{"V(c) vs time"});

    // Combine: one panel, titled and coloured as the first file alone would be.
    form.MenuItemGraphCombineClick();
    ASSERT_EQ(form.Charts.size(), 1);
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"V(a) and V(b) vs time"});
    EXPECT_EQ(b->ParentChart(), form.Charts[0]);
    EXPECT_EQ(c->ParentChart(), form.Charts[0]);
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 4);
    TForm1 alone;
    TTextFile file;
    file.Open(dir.filePath("first.csv"));
    alone.LoadCSVFile(file);
    alone.MenuItemGraphCombineClick();
    for (qsizetype k = 0; k < alone.VectorSeries.size(); ++k)
        EXPECT_EQ(form.VectorSeries[k]->SeriesColor(), alone.VectorSeries[k]->SeriesColor()) << k;

    // Separate again, then Reverse V(b)'s panel: the added series turns with it.
    form.MenuItemGraphSeparateClick();
    const double x1 = b->XValues()[1];
    const double y1 = b->YValues()[1];
    form.ReverseChart(static_cast<int>(form.Charts.indexOf(PanelOf(1))));
    EXPECT_EQ(b->ParentChart(), PanelOf(1));
    EXPECT_DOUBLE_EQ(b->XValues()[1], y1);
    EXPECT_DOUBLE_EQ(b->YValues()[1], x1);
    // The R button of V(c)'s own panel turns V(c).
    TChart* own = c->ParentChart();
    ASSERT_TRUE(own);
    const double cx = c->XValues()[2];
    QTest::mouseClick(form.ReverseButtons[form.Charts.indexOf(own)], Qt::LeftButton);
    EXPECT_DOUBLE_EQ(c->YValues()[2], cx);
    EXPECT_EQ(own->BottomAxis().Title.Caption, QStringLiteral("V(c)"));
    // The black scheme recolours the first file as alone; the shades follow.
    form.MenuItemGraphBlackClick();
    alone.MenuItemGraphSeparateClick();
    alone.MenuItemGraphBlackClick();
    EXPECT_EQ(form.VectorSeries[1]->SeriesColor(), alone.VectorSeries[1]->SeriesColor());
    EXPECT_LT(b->SeriesColor().lightness(), form.VectorSeries[1]->SeriesColor().lightness()) << "towards black";
}

TEST_F(CompareWindow, ALoadCommandReplacesEverythingAndARereadKeepsTheRuns)
{
    LoadFirstAndAddSecond();
    // The same file read again (as the live reload does): the runs pair with its new series.
    Load(dir.filePath("first.csv"));
    ASSERT_EQ(Compare().RunCount(), 1);
    EXPECT_EQ(Compare().RunSeries(0, 0)->ParentChart(), PanelOf(1));
    EXPECT_EQ(form.Charts.size(), 3);

    // F5 asks to keep them over its load of the same file, which tells FileLoaded as every load
    // command does once it has loaded.
    Compare().KeepOverNextLoadOf(dir.filePath("first.csv"));
    Load(dir.filePath("first.csv"));
    emit form.FileLoaded(dir.filePath("first.csv"));
    ASSERT_EQ(Compare().RunCount(), 1);
    EXPECT_EQ(Compare().RunSeries(0, 0)->ParentChart(), PanelOf(1));

    // Another load command (File|Load, a drop, a recent file) replaces everything.
    const QString another = Write("another.csv", Table("time", {"V(b)"}, 0.2, 1.0, Ramp));
    Load(another);
    emit form.FileLoaded(another);
    EXPECT_EQ(Compare().RunCount(), 0);
    ASSERT_EQ(form.Charts.size(), 1);
    EXPECT_EQ(form.Charts[0]->SeriesCount(), 1);
    EXPECT_FALSE(form.VectorSeries[0]->ShowInLegend());
    EXPECT_FALSE(Compare().RemoveAction()->isEnabled());
}

TEST_F(CompareWindow, RemoveTakesTheAddedFilesAway)
{
    LoadFirstAndAddSecond();
    const QString path = dir.filePath("first.csv");
    Compare().DifferencesAction()->setChecked(true);
    ASSERT_EQ(form.Charts.size(), 4);
    ASSERT_TRUE(Compare().RemoveAction()->isEnabled());
    Compare().RemoveAction()->trigger();
    EXPECT_EQ(Compare().RunCount(), 0);
    ASSERT_EQ(form.Charts.size(), 2);
    for (qsizetype k = 0; k < 2; ++k) {
        EXPECT_EQ(form.Charts[k]->SeriesCount(), 1);
        EXPECT_FALSE(form.VectorSeries[k]->ShowInLegend()) << "the legends as without them";
    }
    EXPECT_TRUE(Compare().DifferencePanels().isEmpty());
    EXPECT_EQ(Compare().AddFile(dir.filePath("second.csv")), QString()) << "and can be added again";
}

TEST_F(CompareWindow, MeasurementsHaveARowPerAddedVectorShown)
{
    LoadFirstAndAddSecond();
    form.Cursors()->ShowTable(true);
    QStringList names;
    for (const TMeasureRowText& row : form.Cursors()->Table()->Rows())
        names << row.Name;
    EXPECT_EQ(names, (QStringList{"V(a)", "V(b)", "V(b) \u2014 second", "V(c) \u2014 second"}));
    // Closed with their vector's panel, they leave the table with it.
    form.ChartCloseClick(static_cast<int>(form.Charts.indexOf(PanelOf(1))));
    form.Cursors()->Refresh();
    names.clear();
    for (const TMeasureRowText& row : form.Cursors()->Table()->Rows())
        names << row.Name;
    EXPECT_EQ(names, (QStringList{"V(a)", "V(c) \u2014 second"}));
}

TEST_F(CompareWindow, AShiftDropAddsTheFile)
{
    Load(Write("first.csv", Table("time", {"V(a)"}, 0.1, 1.0, Ramp)));
    const QString other = Write("other.csv", Table("time", {"V(a)"}, 0.05, 1.0, Ramp));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(&form, &drop);
    EXPECT_TRUE(drop.isAccepted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Compare().RunCount() == 1; }, 2000));
    EXPECT_EQ(Compare().RunSeries(0, 0)->ParentChart(), PanelOf(0));
    EXPECT_EQ(form.VectorSeries.size(), 1) << "the file shown stays";
}

// First: y = x on a 0.1 grid over [0, 1]. Other: y = x on a 0.25 grid over [0, 1.5], but 0.2
// higher at 0.5 — so other - first is 0.2 at 0.5, falling linearly to 0 at 0.25 and 0.75.
class CompareDifferences : public CompareWindow {
protected:
    void SetUp() override
    {
        Load(Write("first.csv", Table("time", {"V(a)", "V(b)"}, 0.1, 1.0, Ramp)));
        ASSERT_EQ(Compare().AddFile(Write("other.csv", Table("time", {"V(a)"}, 0.25, 1.5, [](int, double x) {
                                              return std::fabs(x - 0.5) < 1e-9 ? x + 0.2 : x;
                                          }))),
                  QString());
    }
};

TEST_F(CompareDifferences, APanelUnderItsVectorWithTheLargestDifference)
{
    EXPECT_TRUE(Compare().DifferencePanels().isEmpty()) << "off until asked for";
    Compare().DifferencesAction()->setChecked(true);
    const QVector<TChart*> panels = Compare().DifferencePanels();
    ASSERT_EQ(panels.size(), 1) << "V(b) is in one file only";
    EXPECT_EQ(form.Charts.indexOf(panels[0]), form.Charts.indexOf(PanelOf(0)) + 1) << "under V(a)";
    TFastLineSeries* d = Compare().DifferenceSeries(0, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->ParentChart(), panels[0]);
    // The union grid over the overlap [0, 1]: 0, 0.1, ..., 1 and 0.25, 0.75.
    EXPECT_EQ(d->Count(), 13);
    double largest = 0, at = -1;
    for (int i = 0; i < d->Count(); ++i)
        if (std::fabs(d->YValues()[i]) > largest) {
            largest = std::fabs(d->YValues()[i]);
            at = d->XValues()[i];
        }
    EXPECT_NEAR(largest, 0.2, 1e-12);
    EXPECT_NEAR(at, 0.5, 1e-12);
    const QString title = panels[0]->Title().Text.join(u'\n');
    EXPECT_TRUE(title.contains(QStringLiteral("max |\u0394| 0.2 at 0.5"))) << title.toStdString();
    EXPECT_TRUE(title.contains(QLatin1String("FAIL"))) << "abs 0, rel 1e-3 by default";

    // A looser tolerance turns the verdict, with the rule of the batch command.
    TCompareTolerances loose;
    loose.ByName["V(a)"] = {0.2, 0.0};
    Compare().SetTolerances(loose);
    EXPECT_TRUE(panels[0]->Title().Text.join(u'\n').contains(QLatin1String("pass")));
    const auto results = Compare().Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Name, QStringLiteral("V(a)"));
    EXPECT_TRUE(results[0].Result.Pass());
    loose.ByName["V(a)"] = {0.1999, 0.0};
    Compare().SetTolerances(loose);
    EXPECT_FALSE(Compare().Results()[0].Result.Pass());

    // Reversing V(a)'s panel turns its lines, not the comparison of the two files.
    const std::vector<double> before(d->YValues().Data(), d->YValues().Data() + d->Count());
    form.ReverseChart(static_cast<int>(form.Charts.indexOf(PanelOf(0))));
    EXPECT_EQ(Compare().DifferenceSeries(0, 0), d);
    EXPECT_EQ(std::vector<double>(d->YValues().Data(), d->YValues().Data() + d->Count()), before);
    EXPECT_NEAR(Compare().Results()[0].Result.MaxAbsDiff, 0.2, 1e-12);
    EXPECT_NEAR(Compare().Results()[0].Result.At, 0.5, 1e-12);
    form.ReverseChart(static_cast<int>(form.Charts.indexOf(PanelOf(0))));

    // They follow the panel commands: Combine keeps one difference panel, under the combined one.
    form.MenuItemGraphCombineClick();
    ASSERT_EQ(form.Charts.size(), 2);
    EXPECT_EQ(Compare().DifferencePanels(), QVector<TChart*>{form.Charts[1]});
    form.MenuItemGraphSeparateClick();
    ASSERT_EQ(Compare().DifferencePanels().size(), 1);
    EXPECT_EQ(form.Charts.indexOf(Compare().DifferencePanels()[0]), 1);
    // Closing the vector's panel closes its differences too.
    form.ChartCloseClick(0);
    EXPECT_TRUE(Compare().DifferencePanels().isEmpty());
    EXPECT_EQ(form.Charts.size(), 1);
    // Turned off, the panels go.
    form.MenuItemGraphSeparateClick();
    EXPECT_EQ(Compare().DifferencePanels().size(), 1);
    Compare().DifferencesAction()->setChecked(false);
    EXPECT_TRUE(Compare().DifferencePanels().isEmpty());
    EXPECT_EQ(form.Charts.size(), 2);
}

TEST_F(CompareDifferences, ToleranceDialogShowsVerdictsAndKeepsWhatIsTyped)
{
    bool seen = false;
    OnModal<TToleranceDialog>([&](TToleranceDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->AbsEdit()->text(), QStringLiteral("0"));
        EXPECT_EQ(dialog->RelEdit()->text(), QStringLiteral("0.001"));
        ASSERT_EQ(dialog->ResultsTable()->rowCount(), 1);
        EXPECT_TRUE(dialog->ResultsTable()->item(0, 5)->text().startsWith(QLatin1String("FAIL")));
        // A field that is no number is refused, and the dialog stays.
        dialog->AbsEdit()->setText(QStringLiteral("lots"));
        EXPECT_FALSE(dialog->Check());
        EXPECT_TRUE(dialog->Summary()->text().contains(QLatin1String("numbers")));
        dialog->AbsEdit()->setText(QStringLiteral("0"));
        ASSERT_EQ(dialog->NamesTable()->rowCount(), 1);
        // The difference peaks at 0.2 at x = 0.5; its neighbours on the grid stay within 0.15.
        EXPECT_TRUE(dialog->ResultsTable()->item(0, 5)->text().startsWith(QLatin1String("FAIL: 5 points outside")))
            << dialog->ResultsTable()->item(0, 5)->text().toStdString();
        dialog->NamesTable()->item(0, 1)->setText(QStringLiteral("0.15"));
        EXPECT_TRUE(dialog->Check());
        EXPECT_EQ(dialog->ResultsTable()->item(0, 5)->text(), QStringLiteral("FAIL: 1 point outside, the first at 0.5"));
        dialog->NamesTable()->item(0, 1)->setText(QStringLiteral("0.25"));
        EXPECT_TRUE(dialog->Check());
        EXPECT_EQ(dialog->ResultsTable()->item(0, 5)->text(), QStringLiteral("pass"));
        EXPECT_EQ(dialog->Summary()->text(), QStringLiteral("Every pair passes."));
        dialog->accept();
    });
    Compare().TolerancesAction()->trigger();
    EXPECT_TRUE(seen);
    EXPECT_DOUBLE_EQ(Compare().Tolerances().For("V(a)").Abs, 0.25);
    EXPECT_DOUBLE_EQ(Compare().Tolerances().For("V(a)").Rel, 1e-3) << "the default where left empty";
    EXPECT_TRUE(Compare().Results()[0].Result.Pass());
}

// A difference panel sits in its vector's column, in the cell under its vector's panel, however
// many columns the grid has, also after a resize has changed the grid; where its vector would
// take a column's last cell, a panel that has no differences takes that cell instead.
TEST(CompareDifferencePlacement, UnderItsVectorInEveryGrid)
{
    struct TCase {
        const char* name;
        QSize client;
        QStringList first;  // V(out) alone differs
        int columns;
        QSize resized;  // the client area after the differences are shown, when not empty
    };
    const TCase cases[] = {
        {"vector at the foot of the first of two columns", {672, 512}, {"V(a)", "V(out)", "V(c)"}, 2},
        {"vector at the foot of the first of four columns", {1400, 512}, {"V(a)", "V(out)", "V(b)", "V(c)", "V(d)"}, 4},
        {"vector at the head of the second column", {672, 512}, {"V(a)", "V(b)", "V(c)", "V(out)", "V(d)"}, 2},
        {"one column", {672, 900}, {"V(a)", "V(out)", "V(c)"}, 1},
        {"one column, then two", {672, 1100}, {"V(a)", "V(b)", "V(out)", "V(c)"}, 2, {672, 512}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir dir;
        TForm1 form;
        form.ClientArea->resize(c.client);
        TTextFile file;
        file.Open(WriteTestFile(dir, "first.csv", Table("time", c.first, 0.1, 1.0, Ramp)));
        form.LoadCSVFile(file);
        ASSERT_EQ(form.Compare().AddFile(WriteTestFile(dir, "other.csv", Table("time", {"V(out)"}, 0.1, 1.0,
                                                                                [](int, double x) { return x + 5; }))),
                  QString());
        form.Compare().DifferencesAction()->setChecked(true);
        if (!c.resized.isEmpty()) {
            form.ClientArea->resize(c.resized);
            form.FormResize();
        }
        ASSERT_EQ(form.Compare().DifferencePanels().size(), 1);
        ASSERT_EQ(form.Panels().Grid().Columns, c.columns);
        const QRect vector = form.VectorSeries[static_cast<qsizetype>(c.first.indexOf("V(out)"))]->ParentChart()->geometry();
        const QRect difference = form.Compare().DifferencePanels()[0]->geometry();
        EXPECT_EQ(difference.left(), vector.left());
        EXPECT_EQ(difference.top(), vector.bottom() + 1);
        // Every panel keeps a cell of its own.
        QSet<QPair<int, int>> cells;
        for (const TChart* chart : form.Charts)
            cells.insert({chart->x(), chart->y()});
        EXPECT_EQ(cells.size(), form.Charts.size());
    }
}

// zintra-export --add and --differences: the window's overlays and difference panels in the
// summary and the pictures.
TEST(CompareBatch, AddedFilesAndDifferencesInTheSummary)
{
    const QString fine = QStringLiteral(ZINTRA_SOURCE_DIR "/examples/compare/rc_fine.dat");
    const QString coarse = QStringLiteral(ZINTRA_SOURCE_DIR "/examples/compare/rc_coarse.dat");
    QByteArray out, err;
    ASSERT_EQ(RunBatch({"--summary", "--add", coarse, "--differences", "--abs", "1e-3", fine}, out, err), 0)
        << err.toStdString();
    const QJsonObject summary = QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object();
    const QJsonArray panels = summary.value("panels").toArray();
    ASSERT_EQ(panels.size(), 6) << "three vectors, each with its differences";
    QStringList names;
    for (const QJsonValue& panel : panels)
        for (const QJsonValue& series : panel.toObject().value("series").toArray())
            names << series.toObject().value("name").toString();
    EXPECT_TRUE(names.contains(QStringLiteral("V(out) \u2014 rc_coarse")));
    EXPECT_TRUE(names.contains(QStringLiteral("\u0394 V(out) \u2014 rc_coarse \u2212 rc_fine")));
    // The panel under V(out) gives its largest difference, as --compare does (0.28 mV at 2.61 ms),
    // and passes with abs = 1 mV.
    const QString title = panels[3].toObject().value("title").toArray().at(0).toString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("\u0394 V(out) (rc_coarse): max |\u0394| 0.0002838 at 0.002608, pass")))
        << title.toStdString();

    // A file that cannot be added fails the run; wrong arguments are refused.
    const QTemporaryDir dir;
    const QString freq = dir.filePath("freq.csv");
    QFile f(freq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("freq,\"V(out)\"\n1,2\n2,3\n");
    f.close();
    out.clear();
    err.clear();
    EXPECT_EQ(RunBatch({"--summary", "--add", freq, fine}, out, err), 1);
    EXPECT_TRUE(QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object().value("error").toString().contains(
        QLatin1String("first columns differ")));
    EXPECT_EQ(RunBatch({"--differences", fine}, out, err), 2);
    EXPECT_EQ(RunBatch({"--compare", coarse, "--add", coarse, fine}, out, err), 2);
}

TEST(CompareMenus, ItemsAfterTheBaseOnes)
{
    TForm1 form;
    QAction* add = form.findChild<QAction*>(QStringLiteral("MenuItemFileAddCompare"));
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), QStringLiteral("Add file to compare\u2026"));
    EXPECT_EQ(form.MenuItemFile->actions().constFirst(), form.MenuItemFileLoad) << "Load stays first";
    const QMenu* tools = form.MainMenu1->findChild<QMenu*>(QStringLiteral("MenuTools"));
    ASSERT_TRUE(tools);
    QAction* differences = form.findChild<QAction*>(QStringLiteral("MenuItemToolsShowDifferences"));
    ASSERT_TRUE(differences);
    EXPECT_TRUE(tools->actions().contains(differences));
    EXPECT_TRUE(differences->isCheckable());
    EXPECT_FALSE(differences->isChecked());
    EXPECT_TRUE(tools->actions().contains(form.findChild<QAction*>(QStringLiteral("MenuItemToolsTolerances"))));
}

}  // namespace
