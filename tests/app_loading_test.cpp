// Loads off the window's thread: the progress overlay of a slow load, Esc and Cancel, a second
// load replacing the first, and errors reported once the read has ended. A slow load is made
// deterministic by holding its read at a progress report (the loader's read hook) rather than by
// timing.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "columns/columnsummaries.h"
#include "comparison/comparefeature.h"
#include "data/textfile.h"
#include "loading/loader.h"
#include "loading/loadoverlay.h"
#include "modal.h"
#include "printers.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A table of the given vector names and rows.
QByteArray Csv(const QList<QByteArray>& names, int rows)
{
    QByteArray text = "time";
    for (const QByteArray& name : names)
        text += ",\"" + name + "\"";
    text += "\n";
    for (int r = 0; r < rows; ++r) {
        text += QByteArray::number(r);
        for (qsizetype k = 0; k < names.size(); ++k)
            text += "," + QByteArray::number(r * (k + 1));
        text += "\n";
    }
    return text;
}

// Holds the first read that reports progress until it is cancelled or released (never longer
// than a few seconds, so a fault cannot hang the test). Lines are read in tiny chunks, so the
// read reports after its first few lines and looks at its cancel flag between chunks. Declared
// before the window, so it outlives the load's thread.
class THeldRead {
public:
    void Install(TForm1& form)
    {
        form.ReadOptions.ChunkBytes = 16;
        form.ReadOptions.Threads = 1;
        form.Loader().SetReadHook([this](const TLoadControl& control) {
            if (m_reports.fetch_add(1) != 0)
                return;
            m_holding = true;
            QElapsedTimer clock;
            clock.start();
            while (!m_release && !control.Cancelled && !clock.hasExpired(5000))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            m_sawCancel = control.Cancelled.load();
            m_holding = false;
        });
    }
    bool Holding() const { return m_holding; }
    bool SawCancel() const { return m_sawCancel; }
    void Release() { m_release = true; }

private:
    std::atomic<int> m_reports{0};
    std::atomic<bool> m_holding{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_sawCancel{false};
};

struct TShownWindow {
    TForm1 form;
    TShownWindow()
    {
        form.FormCreate({});
        form.FormResize();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void Activate()
    {
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 2000));
    }
    bool OverlayShown() const
    {
        const TLoadOverlay* overlay = form.Loader().Overlay();
        return overlay && overlay->isVisible();
    }
};

// Everything of the window a cancelled load must leave as it was.
struct TWindowState {
    QVector<TChart*> charts;
    QVector<TFastLineSeries*> series;
    QStringList yNames;
    QString caption;
    QSize clientSize;
    bool bottomAutomatic;
    double bottomMinimum;
    double bottomMaximum;

    static TWindowState Of(const TForm1& form)
    {
        const TChart& first = *form.Charts.value(0);
        return {form.Charts, form.VectorSeries, form.YNames, form.windowTitle(), form.ClientArea->size(),
                first.BottomAxis().Automatic(), first.BottomAxis().Minimum(), first.BottomAxis().Maximum()};
    }
    void Expect(const TForm1& form) const
    {
        EXPECT_EQ(form.Charts, charts);
        EXPECT_EQ(form.VectorSeries, series);
        EXPECT_EQ(form.YNames, yNames);
        EXPECT_EQ(form.windowTitle(), caption);
        EXPECT_EQ(form.ClientArea->size(), clientSize);
        ASSERT_FALSE(form.Charts.isEmpty());
        EXPECT_EQ(form.Charts[0]->BottomAxis().Automatic(), bottomAutomatic);
        EXPECT_EQ(form.Charts[0]->BottomAxis().Minimum(), bottomMinimum);
        EXPECT_EQ(form.Charts[0]->BottomAxis().Maximum(), bottomMaximum);
    }
};

// --- the overlay ---

TEST(LoadOverlay, ShowsOnlyOnceALoadHasRunForItsDelay)
{
    QTemporaryDir dir;
    const QString quick = dir.filePath(QStringLiteral("quick.csv"));
    const QString slow = dir.filePath(QStringLiteral("slow run.csv"));
    Write(quick, Csv({"a", "b"}, 3));
    Write(slow, Csv({"x", "y", "z"}, 200));
    THeldRead held;
    TShownWindow w;

    // A read that ends at once never shows it.
    w.form.LoadFileFromMenu(quick);
    ASSERT_TRUE(WaitForLoad(w.form));
    EXPECT_EQ(w.form.Loader().Overlay(), nullptr);
    ASSERT_EQ(w.form.Charts.size(), 2);

    const TWindowState before = TWindowState::Of(w.form);
    held.Install(w.form);
    QElapsedTimer clock;
    clock.start();
    w.form.LoadFileFromMenu(slow);
    EXPECT_TRUE(w.form.LoadRunning());
    EXPECT_FALSE(w.OverlayShown()) << "not before its delay";
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.OverlayShown(); }, 5000));
    EXPECT_GE(clock.elapsed(), 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding(); }, 5000));

    const TLoadOverlay& overlay = *w.form.Loader().Overlay();
    EXPECT_EQ(overlay.FileNameText(), QStringLiteral("slow run.csv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return overlay.Fraction() > 0; }, 2000));
    EXPECT_LT(overlay.Fraction(), 1.0);
    EXPECT_EQ(overlay.ProgressText(),
              QStringLiteral("%1 % read \u00b7 Esc cancels").arg(static_cast<int>(overlay.Fraction() * 100)));
    EXPECT_TRUE(overlay.CancelButton()->isVisible());
    EXPECT_EQ(overlay.CancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(overlay.parentWidget(), w.form.ClientArea);
    EXPECT_TRUE(w.form.ClientArea->rect().contains(overlay.geometry()));
    // Over the panels, which stay as they were while the file is read.
    before.Expect(w.form);

    held.Release();
    ASSERT_TRUE(WaitForLoad(w.form));
    EXPECT_FALSE(w.OverlayShown());
    EXPECT_EQ(w.form.YNames, (QStringList{"x", "y", "z"}));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra (") + slow + ")");
    EXPECT_EQ(w.form.ClientArea->size(), before.clientSize);
}

// --- cancel ---

enum class TWay { Menu, Reload, Drop, Startup };
enum class TCancelBy { Esc, Button };

struct TCancelCase {
    const char* name;
    TWay way;
    TCancelBy by;
};

void PrintTo(const TCancelCase& c, std::ostream* os) { *os << c.name; }

class CancelledLoad : public ::testing::TestWithParam<TCancelCase> {};

// The first file is on screen, zoomed; another load is cancelled: panels, zoom, caption and the
// file F5 follows are as before, no box appears, and the load's thread stops.
TEST_P(CancelledLoad, LeavesTheWindowAsItWas)
{
    const TCancelCase& c = GetParam();
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("shown.csv"));
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    Write(shown, Csv({"a", "b"}, 20));
    Write(other, Csv({"x", "y", "z"}, 200));
    THeldRead held;
    TShownWindow w;
    w.form.LoadFileFromMenu(shown);
    ASSERT_TRUE(WaitForLoad(w.form));
    ASSERT_EQ(w.form.Charts.size(), 2);
    w.form.Charts[0]->BottomAxis().SetMinMax(2, 5);
    const TWindowState before = TWindowState::Of(w.form);
    w.Activate();

    held.Install(w.form);
    w.form.Loader().SetShowDelay(std::chrono::milliseconds(0));  // the button is there at once
    QSignalSpy cancelled(&w.form.Loader(), &TLoader::Cancelled);
    QSignalSpy loaded(&w.form, &TForm1::FileLoaded);
    switch (c.way) {
    case TWay::Menu:
        w.form.LoadFileFromMenu(other);
        break;
    case TWay::Reload:
        w.form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
        break;
    case TWay::Drop: {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(other)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.form, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.form, &drop);
        break;
    }
    case TWay::Startup:
        w.form.StartupLoad(other);
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding() && w.OverlayShown(); }, 5000));

    if (c.by == TCancelBy::Esc)
        QTest::keyClick(&w.form, Qt::Key_Escape);
    else
        QTest::mouseClick(w.form.Loader().Overlay()->CancelButton(), Qt::LeftButton);
    // At once: the window never was changed by the load.
    EXPECT_FALSE(w.form.LoadRunning());
    EXPECT_FALSE(w.OverlayShown());
    EXPECT_EQ(cancelled.size(), 1);
    before.Expect(w.form);
    // The load's thread sees the cancel and ends; nothing of it arrives later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.SawCancel(); }, 2000));
    w.form.Loader().JoinRetired();
    QTest::qWait(20);
    before.Expect(w.form);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a cancel is not an error";
    EXPECT_EQ(loaded.size(), 0);

    // F5 still reads the file shown before, under its caption rule.
    Write(shown, Csv({"p", "q", "r", "s"}, 5));
    w.form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
    ASSERT_TRUE(WaitForLoad(w.form));
    EXPECT_EQ(w.form.YNames, (QStringList{"p", "q", "r", "s"}));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra (") + shown + ")");
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOfLoading, CancelledLoad,
    ::testing::Values(TCancelCase{"FileLoadByEsc", TWay::Menu, TCancelBy::Esc},
                      TCancelCase{"FileLoadByButton", TWay::Menu, TCancelBy::Button},
                      TCancelCase{"ReloadByEsc", TWay::Reload, TCancelBy::Esc},
                      TCancelCase{"DropByButton", TWay::Drop, TCancelBy::Button},
                      TCancelCase{"StartupByEsc", TWay::Startup, TCancelBy::Esc},
                      TCancelCase{"StartupByButton", TWay::Startup, TCancelBy::Button}),
    [](const auto& info) { return std::string(info.param.name); });

// A start-up load cancelled in an empty window leaves it empty and forgets the file.
TEST(CancelledLoad, AtStartUpLeavesAnEmptyWindowWithNothingToReload)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    Write(path, Csv({"a", "b"}, 100));
    THeldRead held;
    TForm1 form;
    held.Install(form);
    form.FormCreate({path});
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding(); }, 5000));
    form.Loader().Cancel();
    EXPECT_FALSE(form.LoadRunning());
    form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
    EXPECT_FALSE(form.LoadRunning()) << "F5 has no file to follow";
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_TRUE(form.Charts.isEmpty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
}

// Esc is the cursors' key again once no load runs.
TEST(CancelledLoad, EscCancelsALoadOnlyWhileOneRuns)
{
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("shown.csv"));
    const QString other = dir.filePath(QStringLiteral("other.csv"));
    Write(shown, Csv({"a"}, 20));
    Write(other, Csv({"x", "y"}, 200));
    THeldRead held;
    TShownWindow w;
    w.form.LoadFileFromMenu(shown);
    ASSERT_TRUE(WaitForLoad(w.form));
    w.Activate();
    QAction* removeCursors = w.form.findChild<QAction*>(QStringLiteral("MenuItemToolsCursorsRemove"));
    ASSERT_TRUE(removeCursors);
    ASSERT_EQ(removeCursors->shortcut(), QKeySequence(Qt::Key_Escape));
    QSignalSpy removed(removeCursors, &QAction::triggered);

    held.Install(w.form);
    w.form.LoadFileFromMenu(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding(); }, 5000));
    QTest::keyClick(&w.form, Qt::Key_Escape);
    EXPECT_FALSE(w.form.LoadRunning());
    EXPECT_EQ(removed.size(), 0) << "the key went to the load";
    QTest::keyClick(&w.form, Qt::Key_Escape);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(w.form.YNames, QStringList{"a"});
}

// --- a second load ---

TEST(SecondLoad, CancelsTheFirst)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.csv"));
    const QString second = dir.filePath(QStringLiteral("second.csv"));
    Write(first, Csv({"x", "y", "z"}, 200));
    Write(second, Csv({"a", "b"}, 200));
    THeldRead held;  // holds the first read only
    TShownWindow w;
    held.Install(w.form);
    QSignalSpy loaded(&w.form, &TForm1::FileLoaded);
    w.form.LoadFileFromMenu(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding(); }, 5000));
    w.form.LoadFileFromMenu(second);
    ASSERT_TRUE(WaitForLoad(w.form));
    // The first read's job may see its cancel after the second load has shown: both run on the pool.
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.SawCancel(); }, 2000));
    w.form.Loader().JoinRetired();
    QTest::qWait(20);
    EXPECT_EQ(w.form.YNames, (QStringList{"a", "b"}));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra (") + second + ")");
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0][0].toString(), second);
}

// --- errors ---

// A data error is found on the load's thread and shown once the read has ended, in the same box
// with the same text as before, with what was read up to it on screen.
TEST(LoadError, ShownOnceTheReadHasEnded)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    QByteArray bytes = Csv({"a", "b"}, 100);
    bytes += "100,1,1.2.3\n";
    Write(bad, bytes);
    THeldRead held;
    TShownWindow w;
    held.Install(w.form);
    QString text;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        text = box->text();
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Error"));
        box->accept();
    }, 8000);
    w.form.LoadFileFromMenu(bad);
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding(); }, 5000));
    QTest::qWait(50);
    EXPECT_TRUE(text.isEmpty()) << "no box while it reads";
    EXPECT_TRUE(w.form.Charts.isEmpty());
    held.Release();
    ASSERT_TRUE(WaitForLoad(w.form));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 5000));
    EXPECT_EQ(text, QStringLiteral("'1.2.3' is not a valid floating point value"));
    ASSERT_EQ(w.form.VectorSeries.size(), 2);
    EXPECT_EQ(w.form.VectorSeries[0]->Count(), 101);
    EXPECT_EQ(w.form.VectorSeries[1]->Count(), 100);
}

// --- what the load's thread prepares ---

// The drawing summaries of a loaded file's long columns are built by the read, so on the load's
// thread: the window's first paint finds them ready and never builds them itself.
TEST(LoadedSummaries, AreReadyBeforeTheFirstPaint)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.csv"));
    QByteArray text = "time,\"a\",\"b\"\n";
    for (int r = 0; r < 40000; ++r)
        text += QByteArray::number(r) + "," + QByteArray::number((r * 7919) % 1000) + "," + QByteArray::number(r % 3) + "\n";
    Write(path, text);

    TForm1 form;
    form.FormCreate({});
    form.LoadFileFromMenu(path);
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_TRUE(form.Table());
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const TValueBuffer& column = form.Table()->Columns[static_cast<std::size_t>(k) + 1];
        EXPECT_NE(ColumnSummaries::Pyramid(column, 40000, false), nullptr) << "built with the read";
    }
}

}  // namespace

// --- reads that are not File|Load ---

namespace {

// A binary raw plot of time and v(a) over `points` points.
QByteArray RawPlot(int points)
{
    QByteArray bytes = "Title: held\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 2\n"
                       "No. Points: " + QByteArray::number(points) + "\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\nBinary:\n";
    for (int p = 0; p < points; ++p)
        for (const double v : {p * 1e-6, p * 0.5}) {
            char raw[sizeof v];
            std::memcpy(raw, &v, sizeof v);
            bytes.append(raw, sizeof v);
        }
    return bytes;
}

enum class TRead { RawFile, AddToCompare, ShiftDrop };

std::string ReadName(TRead read)
{
    switch (read) {
    case TRead::RawFile:
        return "RawFile";
    case TRead::AddToCompare:
        return "AddToCompare";
    case TRead::ShiftDrop:
        break;
    }
    return "ShiftDrop";
}

}  // namespace

// The window's own load (the batch command's) reads a raw file with the window's read options
// as it reads a text file: the progress it asks for comes, and a set cancel stops the read.
TEST(LoadCSVFile, ReadsTextAndRawFilesWithTheWindowsReadOptions)
{
    QTemporaryDir dir;
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("t.csv"), Csv({"y"}, 2000)},
                                      std::pair{QStringLiteral("t.raw"), RawPlot(2000)}}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        Write(path, bytes);
        TForm1 form;
        qint64 done = 0, total = -1;
        form.ReadOptions.Progress = [&](qint64 d, qint64 t) {
            done = d;
            total = t;
        };
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
        file.Close();
        EXPECT_EQ(form.VectorSeries.size(), 1u);
        EXPECT_GT(done, 0);
        EXPECT_EQ(done, total);

        const std::atomic<bool> cancelled{true};
        form.ReadOptions.Cancel = &cancelled;
        file.Open(path);
        EXPECT_THROW(form.LoadCSVFile(file), ECancelled);
        file.Close();
    }
}

class ReadThroughTheLoader : public ::testing::TestWithParam<TRead> {};

// A raw file's load, and a file added to compare (by the menu's command or a Shift+drop), are
// read off the window's thread with the overlay shown: Esc cancels, changing nothing; let run,
// the read arrives.
TEST_P(ReadThroughTheLoader, ShowsTheOverlayAndEscCancels)
{
    QTemporaryDir dir;
    const QString shown = dir.filePath(QStringLiteral("shown.csv"));
    const QString other = dir.filePath(GetParam() == TRead::RawFile ? QStringLiteral("other.raw") : QStringLiteral("other.csv"));
    Write(shown, Csv({"a", "b"}, 20));
    Write(other, GetParam() == TRead::RawFile ? RawPlot(1000) : Csv({"x", "y"}, 200));
    TShownWindow w;
    w.form.LoadFileFromMenu(shown);
    ASSERT_TRUE(WaitForLoad(w.form));
    const TWindowState before = TWindowState::Of(w.form);
    w.Activate();
    const auto start = [&] {
        switch (GetParam()) {
        case TRead::RawFile:
            w.form.LoadFileFromMenu(other);
            break;
        case TRead::AddToCompare:
            w.form.Compare().AddFileFromUser(other);
            break;
        case TRead::ShiftDrop: {
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(other)});
            QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(&w.form, &enter);
            QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::ShiftModifier);
            QApplication::sendEvent(&w.form, &drop);
            break;
        }
        }
    };
    w.form.Loader().SetShowDelay(std::chrono::milliseconds(0));
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "let run");
        THeldRead held;
        held.Install(w.form);
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return held.Holding() && w.OverlayShown(); }, 5000));
        EXPECT_EQ(w.form.Compare().RunCount(), 0);
        if (cancel) {
            QTest::keyClick(&w.form, Qt::Key_Escape);
            EXPECT_FALSE(w.form.LoadRunning());
            ASSERT_TRUE(QTest::qWaitFor([&] { return held.SawCancel(); }, 2000));
            w.form.Loader().JoinRetired();
            QTest::qWait(20);
            before.Expect(w.form);
            EXPECT_EQ(w.form.Compare().RunCount(), 0);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        } else {
            held.Release();
            ASSERT_TRUE(WaitForLoad(w.form));
            if (GetParam() == TRead::RawFile)
                EXPECT_EQ(w.form.YNames, QStringList{"v(a)"});
            else
                EXPECT_EQ(w.form.Compare().RunCount(), 1);
        }
        w.form.Loader().SetReadHook({});
    }
}

INSTANTIATE_TEST_SUITE_P(Each, ReadThroughTheLoader,
                         ::testing::Values(TRead::RawFile, TRead::AddToCompare, TRead::ShiftDrop),
                         [](const auto& info) { return ReadName(info.param); });
