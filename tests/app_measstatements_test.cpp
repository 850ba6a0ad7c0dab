// Tools|Run measurements…: a .meas file chosen in the open dialog runs on the file shown, its
// results in a copyable table, and runs again on the next file loaded.
#include "app/batch.h"
#include "app/measstatements.h"
#include "app/plot.h"
#include "filedialog.h"
#include "printers.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Reads one table row as text, left to right. A cell without an item yields an empty string, so
// the result has one entry per column and comparisons cannot tell a missing item from an empty
// one.
QStringList Row(const QTableWidget& table, int r)
{
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells << (table.item(r, c) ? table.item(r, c)->text() : QString());
    return cells;
}

TEST(MeasStatementsWindow, ChosenFileRunsOnTheShownFileAndAgainOnTheNext)
{
    QTemporaryDir dir;
    const QString first = WriteTestFile(dir, "first.csv", "time,v(out)\n0,0\n1,1\n2,0\n");
    const QString second = WriteTestFile(dir, "second.csv", "time,v(out)\n0,0\n1,3\n2,0\n");
    // One statement for each kind of outcome: a value with limits, a value without limits, and a
    // vector that neither file has.
    const QString meas = WriteTestFile(dir, "checks.meas",
                                       ".meas tran peak MAX v(out) $ LO=0.5 HI=2\n"
                                       ".meas tran half WHEN v(out)=0.5 FALL=1\n"
                                       ".meas tran gone MAX v(nowhere)\n");
    // RunBatch hands the window it loaded first.csv into back through its last argument, so the
    // test goes on with that same window.
    std::unique_ptr<TForm1> form;
    QByteArray out, err;
    ASSERT_EQ(RunBatch({first}, out, err, &form), 0) << err.constData();
    QAction* action = form->findChild<QAction*>(QStringLiteral("MenuItemToolsRunMeasurements"));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("Run measurements…"));
    auto* tools = form->findChild<QMenu*>(QStringLiteral("MenuTools"));
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(tools->actions().contains(action));

    // The answer is set up before the trigger because the results are read as soon as trigger()
    // returns.
    ChooseInDialog(meas);
    action->trigger();
    QTableWidget* table = form->MeasStatements().Table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(Row(*table, 0), QStringList({"peak", "1", "0.5 to 2", "pass"}));
    // v(out) falls from 1 at time 1 to 0 at time 2, so it passes 0.5 at 1.5.
    EXPECT_EQ(Row(*table, 1), QStringList({"half", "1.5", "", ""}));
    EXPECT_EQ(Row(*table, 2), QStringList({"gone", "", "", "no vector named 'v(nowhere)'"}));
    auto* source = form->MeasStatements().Dock()->findChild<QLabel*>(QStringLiteral("MeasStatementsSource"));
    ASSERT_NE(source, nullptr);
    // The failed statement counts among the three but not as outside the limits.
    EXPECT_EQ(source->text(), QStringLiteral("checks.meas on first.csv: 3 statement(s), 0 outside the limits"));

    auto* copy = form->MeasStatements().Dock()->findChild<QPushButton*>(QStringLiteral("MeasStatementsCopy"));
    ASSERT_NE(copy, nullptr);
    // Cleared first, so text left from earlier cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Name\tValue\tLimits\tResult\npeak\t1\t0.5 to 2\tpass\nhalf\t1.5\t\t\n"
                             "gone\t\t\tno vector named 'v(nowhere)'\n"));

    // The next file loaded gets the same statements.
    form->LoadFileFromMenu(second);
    // The load runs off the window's thread, so the rows are compared only after it ends. The
    // table and label pointers fetched earlier are used again, so a load must keep those widgets.
    ASSERT_TRUE(WaitForLoad(*form));
    // The peak of 3 exceeds HI=2. The fall from 3 to 0 reaches 0.5 at 1 + 2.5/3, the 1.8333 of the
    // next row.
    EXPECT_EQ(Row(*table, 0), QStringList({"peak", "3", "0.5 to 2", "FAIL"}));
    EXPECT_EQ(Row(*table, 1), QStringList({"half", "1.83333333333333", "", ""}));
    EXPECT_EQ(source->text(), QStringLiteral("checks.meas on second.csv: 3 statement(s), 1 outside the limits"));
}

}  // namespace
