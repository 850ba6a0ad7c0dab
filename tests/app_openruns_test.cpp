// File|Open runs… and a drop with Shift+Ctrl: several files as one set of runs, each labelled by
// its file name and drawn on its vectors' panels; a file that fails leaves the others loaded and
// is named in one box. File|Load run parameters… gives the runs shown a CSV's parameters.
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "comparison/comparefeature.h"
#include "filedialog.h"
#include "modal.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Drives the window through its own commands, a direct call, the File menu and synthetic drops,
// and checks what several files become when opened together. The three files share a header and
// time column and differ in the last V(out) value, 2, 4 and 6, so one number tells which run is
// being looked at. Loading ends after the command returns, so tests wait with WaitForLoad or on
// the expected state before reading FileRuns(), the series or the runs table. Each test gets a
// fresh window and fresh files.
class OpenRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = WriteTestFile(dir, "a.csv", "time,V(out)\n0,0\n1,1\n2,2\n");
        b = WriteTestFile(dir, "b.csv", "time,V(out)\n0,0\n1,2\n2,4\n");
        c = WriteTestFile(dir, "c.csv", "time,V(out)\n0,0\n1,3\n2,6\n");
    }
    // Declared before the form so that it is destroyed after it: the files stay on disk for as
    // long as the window lives.
    QTemporaryDir dir;
    TForm1 form;
    QString a, b, c;
};

TEST_F(OpenRuns, TheFilesAreOneSetOfRunsAndFailuresAreNamedInOneBox)
{
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    // Well-formed by itself, but its first column is frequency where the others have time, so it
    // cannot join their set.
    const QString other = WriteTestFile(dir, "f.csv", "frequency,V(out)\n1,1\n2,2\n");
    const QString bad = WriteTestFile(dir, "bad.csv", "time,V(out)\n0,0\n1,x\n");
    QString message;
    // Set up before the files are opened, because a modal box holds up its caller until it is
    // answered. The text is copied out since the box is gone by the time it is checked.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    // The missing file comes first on purpose: the title and the table shown must then come from
    // a, the first file that loads, not from the first one named.
    form.OpenRuns({missing, a, b, other, bad, c});
    ASSERT_TRUE(WaitForLoad(form));
    // The box may come after the load has finished, so it gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 30000));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + a + ")");
    EXPECT_EQ(form.Compare().RunCount(), 0) << "runs of a set, not compared files";
    ASSERT_NE(form.FileRuns(), nullptr);
    QStringList labels;
    for (const TRun& run : form.FileRuns()->Runs)
        labels << run.Label;
    // Runs keep the order the files were given in, and the failed ones leave no gaps.
    EXPECT_EQ(labels, (QStringList{"a.csv", "b.csv", "c.csv"}));
    ASSERT_EQ(form.VectorSeries.size(), 1);
    const TFastLineSeries* s = form.VectorSeries[0];
    EXPECT_EQ(s->YValues().Value(2), 2.0) << "the first run is the table shown";
    const auto group = s->ParentChart()->RunGroup(s);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Runs.size(), 3u);
    // Run 2 is c, whose value at time 2 is 6; the series itself holds a's value, 2.
    EXPECT_EQ(group->Runs[2].Y[2], 6.0);
    EXPECT_EQ(s->ParentChart()->LegendText(s), QStringLiteral("V(out) (3 runs)"));
    // Tools|Runs lists them by their files' names.
    form.RunsView().RunsAction()->trigger();
    QSortFilterProxyModel& rows = *form.RunsView().Dock()->Proxy();
    ASSERT_EQ(rows.rowCount(), 3);
    EXPECT_EQ(rows.index(1, 1).data().toString(), QStringLiteral("b.csv"));

    // One line for each failed file, in the order given: missing, other, bad.
    const QStringList lines = message.split(u'\n');
    ASSERT_EQ(lines.size(), 3) << message.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Cannot open file ") + missing);
    // The wording of the reason is left open. The 2 is the length of ": ", so the size check
    // demands some text after it.
    for (const auto& [line, file] : {std::pair{1, other}, std::pair{2, bad}})
        EXPECT_TRUE(lines[line].startsWith(file + QStringLiteral(": ")) && lines[line].size() > file.size() + 2)
            << lines[line].toStdString();
}

TEST_F(OpenRuns, TheMenuTakesSeveralFilesInItsDialog)
{
    auto* action = form.findChild<QAction*>(QStringLiteral("MenuItemFileOpenRuns"));
    ASSERT_NE(action, nullptr);
    // Quoted names separated by a space are how Qt's file dialog takes several files in its name
    // box.
    ChooseInDialog(QStringLiteral("\"%1\" \"%2\"").arg(a, b));
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.FileRuns() && form.FileRuns()->Runs.size() == 2; }, 30000));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + a + ")");
    EXPECT_EQ(form.FileRuns()->Runs[1].Label, QStringLiteral("b.csv"));
    // F5 opens the set again, not its first file alone.
    WriteTestFile(dir, "b.csv", "time,V(out)\n0,0\n1,5\n2,9\n");
    form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_NE(form.FileRuns(), nullptr);
    ASSERT_EQ(form.FileRuns()->Runs.size(), 2u);
    // Column 0 is time, column 1 V(out). The last value was 4 before the rewrite, so 9 shows that
    // b was read again from disk.
    EXPECT_EQ(form.FileRuns()->Runs[1].Table->Columns[1]->back(), 9.0);
}

// Dropped files: with Shift+Ctrl all of them as one set; with Shift alone the first added to
// compare, as before.
TEST_F(OpenRuns, ADropWithShiftCtrlOpensTheFilesAsRuns)
{
    struct TCase {
        Qt::KeyboardModifiers modifiers;
        std::size_t runs;  // 0: no set
        int compared;
    };
    for (const TCase& drop : {TCase{Qt::ShiftModifier | Qt::ControlModifier, 3, 0}, TCase{Qt::ShiftModifier, 0, 1}}) {
        // Both rounds start from a alone, which also clears the set of three left by the first
        // round; the second round's expected 0 depends on it.
        form.LoadFileFromMenu(a);
        ASSERT_TRUE(WaitForLoad(form));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(c), QUrl::fromLocalFile(a)});
        // A drop needs the drag to have entered the window first, as in a real drag.
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, drop.modifiers);
        QApplication::sendEvent(&form, &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, drop.modifiers);
        QApplication::sendEvent(&form, &event);
        EXPECT_TRUE(event.isAccepted()) << drop.modifiers.toInt();
        // The drop is answered before its files are loaded; this lets the load start, so that
        // WaitForLoad has something to wait for.
        QTest::qWait(50);
        ASSERT_TRUE(WaitForLoad(form));
        // No set counts as 0 runs. Both numbers must fit at once: 3 and 0 with Shift+Ctrl, 0 and 1
        // with Shift alone.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (form.FileRuns() ? form.FileRuns()->Runs.size() : 0) == drop.runs &&
                                                 form.Compare().RunCount() == drop.compared; }, 5000))
            << drop.modifiers.toInt();
    }
}

// A CSV of parameters given to the runs shown: what fits is taken, the rest is in a note.
TEST_F(OpenRuns, RunParametersFromACsvAndWhatDidNotFit)
{
    form.OpenRuns({a, b, c});
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.FileRuns() != nullptr; }, 30000));
    // Opened before the parameters arrive, so the column check below also shows that an open table
    // takes on new columns.
    form.RunsView().RunsAction()->trigger();
    // Lines go to runs by position: the first to a, the second to b, none to c. In the second, abc
    // is refused while 2k is still taken.
    const QString csv = WriteTestFile(dir, "p.csv", "r1,c1\n1k,10n\n2k,abc\n");
    form.LoadRunParameters(csv);
    const TRunSet& set = *form.FileRuns();
    ASSERT_EQ(set.Runs.size(), 3u);
    // Values are kept as written, "1k" and not 1000.
    EXPECT_EQ(set.Runs[0].Parameters, (TRunParameters{{"r1", "1k"}, {"c1", "10n"}}));
    EXPECT_EQ(set.Runs[1].Parameters, (TRunParameters{{"r1", "2k"}}));
    EXPECT_TRUE(set.Runs[2].Parameters.empty());
    const QString note = form.Notes().Text();
    EXPECT_TRUE(note.contains(QStringLiteral("'abc' for c1 is no number"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("lists 2 parameter lines for 3 runs"))) << note.toStdString();
    QSortFilterProxyModel& rows = *form.RunsView().Dock()->Proxy();
    ASSERT_EQ(rows.columnCount(), 4) << "Run, Label, r1, c1";
    EXPECT_EQ(rows.headerData(2, Qt::Horizontal).toString(), QStringLiteral("r1"));
    EXPECT_EQ(rows.index(1, 2).data().toString(), QStringLiteral("2k"));
    // A file of one run has no set to take them.
    form.LoadFileFromMenu(a);
    ASSERT_TRUE(WaitForLoad(form));
    form.LoadRunParameters(csv);
    // The single file has replaced the set, so the reference taken above must not be used from
    // here on.
    EXPECT_EQ(form.FileRuns(), nullptr);
    EXPECT_TRUE(form.Notes().Text().contains(QStringLiteral("no set of runs is shown")));
}

}  // namespace
