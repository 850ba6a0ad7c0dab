// File|Open runs…: several files chosen in one dialog as one set, the first shown, the others
// added to compare with it; a file that fails leaves the others shown and is named in one box.
#include "app/plot.h"
#include "chart/fastlineseries.h"
#include "comparison/comparefeature.h"
#include "filedialog.h"
#include "modal.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class OpenRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = WriteTestFile(dir, "a.csv", "time,V(out)\n0,0\n1,1\n2,2\n");
        b = WriteTestFile(dir, "b.csv", "time,V(out)\n0,0\n1,2\n2,4\n");
        c = WriteTestFile(dir, "c.csv", "time,V(out)\n0,0\n1,3\n2,6\n");
    }
    QTemporaryDir dir;
    TForm1 form;
    QString a, b, c;
};

TEST_F(OpenRuns, TheFirstIsShownTheOthersAddedAndFailuresNamedInOneBox)
{
    const QString missing = dir.filePath(QStringLiteral("none.csv"));
    const QString other = WriteTestFile(dir, "f.csv", "frequency,V(out)\n1,1\n2,2\n");
    QString message;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    form.OpenRuns({missing, a, b, other, c});
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 8000));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + a + ")");
    ASSERT_EQ(form.Compare().RunCount(), 2);
    EXPECT_EQ(form.Compare().RunName(0), QStringLiteral("b"));
    EXPECT_EQ(form.Compare().RunName(1), QStringLiteral("c"));
    EXPECT_EQ(form.Compare().RunSeries(1, 0)->YValues().Value(2), 6.0);
    const QStringList lines = message.split(u'\n');
    ASSERT_EQ(lines.size(), 2) << message.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Cannot open file ") + missing);
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("f.csv was not added"))) << lines[1].toStdString();
}

TEST_F(OpenRuns, TheMenuTakesSeveralFilesInItsDialog)
{
    auto* action = form.findChild<QAction*>(QStringLiteral("MenuItemFileOpenRuns"));
    ASSERT_NE(action, nullptr);
    ChooseInDialog(QStringLiteral("\"%1\" \"%2\"").arg(a, b));
    action->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Compare().RunCount() == 1; }, 8000));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + a + ")");
    EXPECT_EQ(form.Compare().RunName(0), QStringLiteral("b"));
}

}  // namespace
