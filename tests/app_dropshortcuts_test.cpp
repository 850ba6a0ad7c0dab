// Files dropped onto the window, the window's shortcuts (Ctrl+O, Ctrl+Q), and the wheel and
// double-click on a panel inside the window.

#include "app/plot.h"
#include "app/reload.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "modal.h"
#include "pointer.h"
#include "printers.h"
#include "waitload.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// ASSERT_TRUE returns from Write only, so a failed write is recorded while the calling test goes
// on. The size check catches a short write.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The constructor takes the form through create, load, layout and show in that order, so a test
// starts with its panels built and its window on screen. The form is destroyed with this struct.
struct ShownWindow {
    TForm1 form;
    explicit ShownWindow(const QStringList& arguments)
    {
        form.FormCreate(arguments);
        // EXPECT and not ASSERT: a fatal assertion returns from its function with a void value,
        // which does not compile in a constructor.
        EXPECT_TRUE(WaitForLoad(form));
        form.FormResize();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // Qt fires a window's shortcuts only while that window is active, so the shortcut tests call
    // this before sending keys. The drag and wheel tests send their events straight to the widget
    // and do not need it.
    void Activate()
    {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
};

// Sends a drag that enters the window and drops there; answers whether the enter was accepted.
bool DragAndDrop(TForm1& form, const QMimeData& mime)
{
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    // Qt hands a drop to the widget that accepted the enter, so the enter has to be sent first.
    QDropEvent drop(QPointF(200, 200), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted();
}

// --- drops ---

struct DropCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<const char*> urls;  // file names in the test folder, or whole URLs with "://"
    const char* text;               // plain text of the drag instead, when urls is empty
    const char* loads;              // the file it loads, or nullptr
    // Panels and series expected after the load, one of each per vector. Not read when loads is
    // nullptr.
    int vectors;
};

// gtest finds this through the namespace of DropCase. Without it a failing row would be printed as
// raw bytes.
void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class Drop : public ::testing::TestWithParam<DropCase> {};

TEST_P(Drop, LoadsTheFirstCsvOrDatFileAsFileLoadDoes)
{
    const DropCase& c = GetParam();
    QTemporaryDir dir;
    // One vector, where the files that may be loaded have two and three. The wait for c.vectors
    // panels below can therefore not be met by the panel that is already there.
    Write(dir.filePath("start.csv"), "t,s\n0,1\n1,2\n");
    Write(dir.filePath("a.csv"), "t,a,b\n0,1,2\n1,3,4\n");
    Write(dir.filePath("B.DAT"), "t a b c\n0 1 2 3\n1 4 5 6\n");
    Write(dir.filePath("notes.txt"), "t,a\n0,1\n");
    // A folder whose name ends like an acceptable file, so the extension alone cannot decide.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.csv"));

    ShownWindow w({dir.filePath("start.csv")});
    ASSERT_EQ(w.form.Charts.size(), 1);
    // QPointer turns null when the panel is deleted, which tells a kept panel from a new one at
    // the same address.
    const QPointer<TChart> startPanel = w.form.Charts[0];

    QMimeData mime;
    QList<QUrl> urls;
    for (const char* u : c.urls)
        urls << (QByteArray(u).contains("://") ? QUrl(QString::fromLatin1(u)) : QUrl::fromLocalFile(dir.filePath(u)));
    // The PlainText row must carry no URL list, so the list is set only when it has entries.
    if (!urls.isEmpty())
        mime.setUrls(urls);
    if (c.text)
        mime.setText(QString::fromLatin1(c.text));

    const bool accepted = DragAndDrop(w.form, mime);
    // The enter is to be accepted exactly when a file will be loaded, so the user sees a refusal
    // before letting go.
    EXPECT_EQ(accepted, c.loads != nullptr);
    if (c.loads) {
        const QString path = dir.filePath(c.loads);
        // For notes.txt, B.DAT, a.csv this must give B.DAT: the first is passed over for its
        // extension, and the last comes too late. The name keeps its upper case.
        EXPECT_EQ(FirstDroppableFile(mime), path);
        // The panels need not be in place when the drop returns, so the event loop runs for up to
        // 3 seconds until their number fits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.Charts.size() == c.vectors; }, 3000));
        EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra (") + path + ")");
        EXPECT_EQ(w.form.VectorSeries.size(), c.vectors);
    } else {
        EXPECT_TRUE(FirstDroppableFile(mime).isEmpty());
        // Gives a load started by mistake time to show itself before the checks that nothing
        // changed.
        QTest::qWait(100);
        ASSERT_EQ(w.form.Charts.size(), 1);
        EXPECT_FALSE(startPanel.isNull());
        EXPECT_EQ(w.form.Charts[0], startPanel);
        // start.csv is loaded at this point and still not named in the caption, unlike a file that
        // was dropped.
        EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra"));
    }
}

// The PlainText row holds the name of a file that exists in the folder, so it is refused for being
// text. The WebAddress row ends in .csv but is not local.
INSTANTIATE_TEST_SUITE_P(
    Contents, Drop,
    ::testing::Values(DropCase{"CsvFile", {"a.csv"}, nullptr, "a.csv", 2},
                      DropCase{"DatFileInUpperCase", {"B.DAT"}, nullptr, "B.DAT", 3},
                      DropCase{"FirstAcceptableOfSeveral", {"notes.txt", "B.DAT", "a.csv"}, nullptr, "B.DAT", 3},
                      DropCase{"OtherExtension", {"notes.txt"}, nullptr, nullptr, 0},
                      DropCase{"FolderNamedCsv", {"folder.csv"}, nullptr, nullptr, 0},
                      DropCase{"WebAddress", {"https://example.invalid/a.csv"}, nullptr, nullptr, 0},
                      DropCase{"PlainText", {}, "a.csv", nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DropError, ABadFileReachesTheErrorBoxAndKeepsTheCaption)
{
    QTemporaryDir dir;
    // The first row is good and the second fails at zz, so one panel exists by the time the error
    // comes.
    Write(dir.filePath("bad.csv"), "t,a\n0,1\n1,zz\n");
    ShownWindow w({});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.filePath("bad.csv"))});
    QString text;
    // Set up before the drop, so that the box finds something to close it. The captured text is
    // also what the wait below looks for.
    OnModal<QMessageBox>([&](QMessageBox* b) {
        text = b->text();
        b->accept();
    });
    // Accepted although the load will fail: the enter does not depend on the contents.
    EXPECT_TRUE(DragAndDrop(w.form, mime));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 3000));
    EXPECT_EQ(text, QStringLiteral("'zz' is not a valid floating point value"));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra"));
    EXPECT_EQ(w.form.Charts.size(), 1);  // what the loader built before the error stays
}

// --- shortcuts ---

TEST(Shortcuts, CtrlOOpensTheLoadDialog)
{
    ShownWindow w({});
    w.Activate();
    QString opened;
    // The dialog is rejected, so no file is loaded. Its object name is kept because the dialog may
    // be gone when it is checked.
    OnModal<QFileDialog>([&](QFileDialog* d) {
        opened = d->objectName();
        d->reject();
    });
    // There is no wait after this call, so the dialog has to open and close before keyClick
    // returns.
    QTest::keyClick(&w.form, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringLiteral("OpenDialogCSV"));
    EXPECT_EQ(w.form.MenuItemFileLoad->text(), QStringLiteral("Load"));
    EXPECT_EQ(w.form.MenuItemFileLoad->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
}

TEST(Shortcuts, CtrlQClosesTheWindow)
{
    ShownWindow w({});
    w.Activate();
    ASSERT_TRUE(w.form.isVisible());
    QTest::keyClick(&w.form, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(w.form.isVisible());
}

TEST(Shortcuts, OtherKeysDoNothing)
{
    ShownWindow w({});
    w.Activate();
    // O and Q are the letters of the two shortcuts, sent here without Ctrl. Either one acting
    // alone would open a dialog or close the window.
    for (Qt::Key key : {Qt::Key_O, Qt::Key_Q, Qt::Key_F6}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&w.form, key);
        EXPECT_TRUE(w.form.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
}

// --- the wheel and the double-click on a panel inside the window ---

struct WheelCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    // Whether the wheel may change this axis with the given modifiers. When false, the range must
    // stay exactly as it was.
    bool zoomsX;
    bool zoomsY;
};

void PrintTo(const WheelCase& c, std::ostream* os) { *os << c.name; }

class PanelWheel : public ::testing::TestWithParam<WheelCase> {};

TEST_P(PanelWheel, ZoomsAroundThePointerAndDoubleClickRestores)
{
    const WheelCase& c = GetParam();
    QTemporaryDir dir;
    QByteArray text = "t,a\n";
    // 101 rows: x runs from 0 to 100, and y climbs from 0 to 27 in steps of 3, again and again.
    for (int i = 0; i <= 100; ++i)
        text += QByteArray::number(i) + "," + QByteArray::number((i % 10) * 3) + "\n";
    Write(dir.filePath("w.csv"), text);
    ShownWindow w({dir.filePath("w.csv")});
    ASSERT_EQ(w.form.Charts.size(), 1);
    TChart* chart = w.form.Charts[0];
    // The plot rectangle and the conversion from pixels to values are read only after a paint has
    // filled the ticks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !chart->BottomAxis().Tick.isEmpty(); }, 3000));  // painted
    const QRect plot = chart->ChartRect();
    // Off the centre on both axes, so a zoom around the middle would move the value under the
    // pointer and fail. Multiplying first keeps the integer division useful: 500 * 3 / 10 is 150.
    const QPoint at(plot.left() + plot.width() * 3 / 10, plot.top() + plot.height() * 6 / 10);
    TChartAxis& x = chart->BottomAxis();
    TChartAxis& y = chart->LeftAxis();
    const double x0 = x.Minimum(), x1 = x.Maximum(), y0 = y.Minimum(), y1 = y.Maximum();
    const double xAt = x.InternalCalcPosPoint(at.x()), yAt = y.InternalCalcPosPoint(at.y());

    // The delta is in eighths of a degree, so 120 is one notch of a common wheel.
    auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(at), QPointF(chart->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          c.modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &event);
    };
    wheel(120);  // up: in
    // Comparing with the flag checks both outcomes, but a false flag would also let a widened
    // range pass. The exact checks below close that gap.
    EXPECT_EQ(x.Maximum() - x.Minimum() < x1 - x0, c.zoomsX);
    EXPECT_EQ(y.Maximum() - y.Minimum() < y1 - y0, c.zoomsY);
    if (!c.zoomsX) {
        EXPECT_DOUBLE_EQ(x.Minimum(), x0);
        EXPECT_DOUBLE_EQ(x.Maximum(), x1);
    }
    if (!c.zoomsY) {
        EXPECT_DOUBLE_EQ(y.Minimum(), y0);
        EXPECT_DOUBLE_EQ(y.Maximum(), y1);
    }
    // Around the pointer: the value under it stays where it was.
    EXPECT_NEAR(x.InternalCalcPosPoint(at.x()), xAt, (x1 - x0) / plot.width());
    // The tolerance is one pixel of the starting range: 27 over 300 pixels would allow 0.09.
    EXPECT_NEAR(y.InternalCalcPosPoint(at.y()), yAt, (y1 - y0) / plot.height());

    // Two notches out after one in end one notch beyond the start. A single notch would only undo
    // the zoom and could not show a wider range.
    wheel(-240);  // down twice: out, beyond the start
    EXPECT_EQ(x.Maximum() - x.Minimum() > x1 - x0, c.zoomsX);
    EXPECT_EQ(y.Maximum() - y.Minimum() > y1 - y0, c.zoomsY);

    // Both axes must be automatic again and back at their first limits, whichever of them the
    // wheel had moved.
    DoubleClick(chart, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(x.Automatic());
    EXPECT_TRUE(y.Automatic());
    EXPECT_DOUBLE_EQ(x.Minimum(), x0);
    EXPECT_DOUBLE_EQ(x.Maximum(), x1);
    EXPECT_DOUBLE_EQ(y.Minimum(), y0);
    EXPECT_DOUBLE_EQ(y.Maximum(), y1);
}

INSTANTIATE_TEST_SUITE_P(Modifiers, PanelWheel,
                         ::testing::Values(WheelCase{"Plain", Qt::NoModifier, true, true},
                                           WheelCase{"CtrlOnlyX", Qt::ControlModifier, true, false},
                                           WheelCase{"ShiftOnlyY", Qt::ShiftModifier, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
