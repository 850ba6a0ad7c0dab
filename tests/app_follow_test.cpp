// View|Follow growing file under the window: a table grown in pieces cut inside rows shows
// every whole row and never a partial one, equal to a full load of the same bytes (computed
// vectors and a reversed panel too); a full view follows the end, a zoomed one stays, the cursors
// reach the new rows; a truncated file is loaded anew;
// the option is remembered, --follow turns it on for one run.

#include "app/computed.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "csvfiles.h"
#include "cursors/cursorsfeature.h"
#include "cursors/cursortool.h"
#include "following/followfeature.h"
#include "settings_guard.h"
#include "waitload.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kFollowing = QStringLiteral("Zintra \u2014 following");

void Append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QAction* FollowItem(const TForm1& form)
{
    return form.findChild<QAction*>(QStringLiteral("MenuItemViewFollow"));
}

// Every series of shown equals the same series of a window that loaded the file whole; those of
// reversed panels with X and Y exchanged.
void ExpectSameAsFullLoad(const TForm1& shown, const QString& path, const QList<int>& reversed = {})
{
    TForm1 full;
    full.FormCreate({path});
    ASSERT_TRUE(WaitForLoad(full));
    for (const TComputedDefinition& d : shown.ComputedVectors().Definitions())
        full.ComputedVectors().Add(d.name, d.expression);
    ASSERT_EQ(shown.VectorSeries.size(), full.VectorSeries.size());
    for (qsizetype k = 0; k < full.VectorSeries.size(); ++k) {
        SCOPED_TRACE(k);
        const TFastLineSeries& a = *shown.VectorSeries[k];
        const TFastLineSeries& b = *full.VectorSeries[k];
        ASSERT_EQ(a.Count(), b.Count());
        const bool exchanged = reversed.contains(static_cast<int>(k));
        for (int i = 0; i < b.Count(); ++i) {
            ASSERT_EQ(a.XValues().Value(i), (exchanged ? b.YValues() : b.XValues()).Value(i)) << i;
            ASSERT_EQ(a.YValues().Value(i), (exchanged ? b.XValues() : b.YValues()).Value(i)) << i;
        }
    }
}

TEST(FollowGrowingFile, ShowsWholeRowsFollowsAFullViewKeepsAZoomAndReloadsATruncatedFile)
{
    TSettingsGuard guard;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    WriteInPlace(path, "time,a,b\n0,0,0\n0.1,1,2\n0.2,2,4\n0.3,3,6\n");

    TForm1 form;
    form.RestoreOptions();
    form.FormCreate({QStringLiteral("--follow"), path});
    form.FormResize();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(FollowItem(form));
    ASSERT_TRUE(FollowItem(form)->isChecked());
    constexpr int kQuietMs = 150;
    form.Follow().SetQuietTime(kQuietMs);
    EXPECT_FALSE(OpenZintraSettings()->value(QStringLiteral("View/FollowGrowingFile"), false).toBool())
        << "--follow is for this run";
    ASSERT_EQ(form.Charts.size(), 2);
    form.ComputedVectors().Add(QStringLiteral("s"), QStringLiteral("a+b"));          // point by point
    form.ComputedVectors().Add(QStringLiteral("i"), QStringLiteral("integ(a) + s"));  // over the column
    TChart& full = *form.Charts[0];
    TChart& zoomed = *form.Charts[1];
    zoomed.BottomAxis().SetMinMax(0.05, 0.25);
    form.ReverseChart(3);  // i on X
    TCursorTool& cursors = form.Cursors()->Tool();
    cursors.Set(TCursorTool::B, 0.9);
    EXPECT_DOUBLE_EQ(cursors.Position(TCursorTool::B).value_or(-1), 0.3) << "kept within the data";
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));

    // The watcher starts following at the first growth.
    Append(path, "0.4,4,8\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VectorSeries[0]->Count() == 5; }, 30000));
    EXPECT_EQ(form.windowTitle(), kFollowing);

    // Then pieces cut anywhere in a row: only the rows whose line end came are shown.
    struct Piece {
        const char* bytes;
        int rows;  // whole rows in the file once the piece is there
    };
    const Piece pieces[] = {
        {"0", 5},
        {".5,5", 5},
        {",10\n", 6},
        {"0.6,6,12\n0.7,7,1", 7},
        {"4", 7},
        {"\n0.8,8,16\n0.9,", 9},
        {"9,18\n", 10},
    };
    for (const Piece& piece : pieces) {
        SCOPED_TRACE(piece.bytes);
        Append(path, piece.bytes);
        form.Follow().Poll();
        for (const TFastLineSeries* series : std::as_const(form.VectorSeries))
            ASSERT_EQ(series->Count(), piece.rows);
        EXPECT_DOUBLE_EQ(full.BottomAxis().Maximum(), (piece.rows - 1) / 10.0) << "a full view follows the end";
        EXPECT_DOUBLE_EQ(full.LeftAxis().Maximum(), piece.rows - 1.0);
        EXPECT_FALSE(zoomed.BottomAxis().Automatic());
        EXPECT_EQ(zoomed.BottomAxis().Minimum(), 0.05) << "a zoomed view stays";
        EXPECT_EQ(zoomed.BottomAxis().Maximum(), 0.25);
    }
    EXPECT_EQ(form.ComputedVectors().WholeRecomputes(), 0) << "integ carried on from the last row";
    EXPECT_EQ(form.Charts.size(), 4) << "the same panels";
    EXPECT_EQ(&full, form.Charts[0]);
    cursors.Set(TCursorTool::B, 0.9);
    EXPECT_DOUBLE_EQ(cursors.Position(TCursorTool::B).value_or(-1), 0.9) << "the cursors take the new rows";
    ExpectSameAsFullLoad(form, path, {3});

    // A file that stops growing ends following quietly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.windowTitle() == QStringLiteral("Zintra"); },
                                kQuietMs + 3000));

    // Truncated and written again: loaded anew, as the live reload does.
    WriteInPlace(path, "time,a,b\n0,0,0\n0.1,-1,-2\n0.2,-2,-4\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VectorSeries.size() == 4 && form.VectorSeries[0]->Count() == 3; }, 30000));
    ASSERT_TRUE(WaitForLoad(form));
    ExpectSameAsFullLoad(form, path, {3});
    // And followed again as it grows from there.
    Append(path, "0.3,-3,-6\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.VectorSeries[0]->Count() == 4; }, 30000));
    ExpectSameAsFullLoad(form, path, {3});

    // Off, the live reload alone shows a change; the option is remembered for the next run.
    FollowItem(form)->trigger();
    EXPECT_FALSE(FollowItem(form)->isChecked());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
    FollowItem(form)->trigger();
    TForm1 next;
    next.RestoreOptions();
    EXPECT_TRUE(FollowItem(next)->isChecked());
    TForm1 plain;  // without RestoreOptions (the batch command), off
    EXPECT_FALSE(FollowItem(plain)->isChecked());
}

}  // namespace
