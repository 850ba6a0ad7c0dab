// Reload by hand (F5) after each way of loading, the live reload of a watched file (kept view,
// broken content ignored, other names, bursts, replaced files) and the check it makes first.

#include "app/plot.h"
#include "app/reload.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "csvfiles.h"
#include "data/readtable.h"
#include "data/textfile.h"
#include "formats/formatsfeature.h"
#include "modal.h"
#include "panels/speedbutton.h"
#include "printers.h"
#include "waitload.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr int kQuietMs = 400;  // the window's quiet time; waits below are a few of these

// Value of vector k in row r of a file written with scale.
double V(int r, double scale, int k)
{
    return r * 0.1 * scale + k;
}
constexpr int kLastRow = 19;

// A comma-separated file: header time,NAMES then rows (r / 10, V(r, scale, k) for each vector k).
QByteArray Csv(const QStringList& names, double scale, int rows = kLastRow + 1)
{
    return CsvOf(names, rows, [scale](int r, int k) { return V(r, scale, k); });
}

// As editors and many simulators do: a new file renamed over the old one.
void Replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    ASSERT_TRUE(f.commit());
}

// The path of run.csv in dir, written with bytes.
QString RunCsv(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    WriteInPlace(path, bytes);
    return path;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Y value of the last point of vector k, NaN when there is none.
double LastY(const TForm1& form, int k)
{
    if (k >= form.VectorSeries.size() || form.VectorSeries[k]->Count() == 0)
        return std::nan("");
    const TFastLineSeries& s = *form.VectorSeries[k];
    return s.YValues().Value(s.Count() - 1);
}

struct ShownWindow {
    TForm1 form;
    explicit ShownWindow(const QStringList& arguments)
    {
        form.FormCreate(arguments);
        form.FormResize();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_TRUE(WaitForLoad(form));
    }
    // Keys reach only the active window; a dialog that just closed may still hand activation
    // back later, so wait for the application to agree.
    void Activate()
    {
        QTest::qWait(20);
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &form; }, 2000));
    }
};

// Loads path through File|Load's dialog.
void LoadThroughMenu(TForm1& form, const QString& path)
{
    OnModal<QFileDialog>([&](QFileDialog* d) {
        d->setDirectory(QFileInfo(path).absolutePath());
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            ADD_FAILURE() << "no file name box";
            d->reject();
            return;
        }
        edit->setText(QFileInfo(path).fileName());  // set, not typed: no completer popup stays behind
        QTest::keyClick(edit, Qt::Key_Return);
    });
    form.MenuItemFileLoadClick();
    EXPECT_TRUE(WaitForLoad(form));
}

// Drops path on the window as a real drag does: the enter makes the window the drop's target.
// True when the window accepted the enter.
bool SendDrop(TForm1& form, const QString& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    return enter.isAccepted();
}

void LoadThroughDrop(TForm1& form, const QString& path)
{
    EXPECT_TRUE(SendDrop(form, path));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.Charts.size() == 2; }, 2000));
    EXPECT_TRUE(WaitForLoad(form));
}

enum class Way { Startup, Menu, Drop };

struct ReloadKeyCase {
    const char* name;
    Way way;
    bool setsCaption;
};

void PrintTo(const ReloadKeyCase& c, std::ostream* os) { *os << c.name; }

class ReloadKey : public ::testing::TestWithParam<ReloadKeyCase> {};

TEST_P(ReloadKey, ReloadsTheLastFileWithTheCaptionRuleOfItsFirstLoad)
{
    const ReloadKeyCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));

    ShownWindow w(c.way == Way::Startup ? QStringList{path} : QStringList{});
    if (c.way == Way::Menu)
        LoadThroughMenu(w.form, path);
    if (c.way == Way::Drop)
        LoadThroughDrop(w.form, path);
    ASSERT_EQ(w.form.Charts.size(), 2);
    EXPECT_DOUBLE_EQ(LastY(w.form, 1), V(kLastRow, 1.0, 1));
    w.Activate();
    QTest::qWait(50);  // lets the watcher settle after the load

    // Rewritten and reloaded at once, before the watcher can have reported anything: what F5
    // shows comes from F5 alone.
    WriteInPlace(path, Csv({"a", "b", "c"}, 10.0));
    w.form.setWindowTitle(QStringLiteral("before"));
    const QPointer<TChart> oldPanel = w.form.Charts[0];
    QTest::keyClick(&w.form, Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad(w.form));
    ASSERT_EQ(w.form.Charts.size(), 3);
    EXPECT_TRUE(oldPanel.isNull());
    EXPECT_DOUBLE_EQ(LastY(w.form, 1), V(kLastRow, 10.0, 1));
    EXPECT_EQ(w.form.windowTitle(), c.setsCaption ? QStringLiteral("Zintra (") + path + ")" : QStringLiteral("before"));
    EXPECT_EQ(ReadAll(path), Csv({"a", "b", "c"}, 10.0));  // read, never written
}

INSTANTIATE_TEST_SUITE_P(EachWayOfLoading, ReloadKey,
                         ::testing::Values(ReloadKeyCase{"CommandLine", Way::Startup, false},
                                           ReloadKeyCase{"FileLoad", Way::Menu, true},
                                           ReloadKeyCase{"Drop", Way::Drop, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReloadKey, DoesNothingBeforeAnyLoad)
{
    ShownWindow w({});
    w.Activate();
    QTest::keyClick(&w.form, Qt::Key_F5);
    QTest::qWait(50);
    EXPECT_TRUE(w.form.Charts.isEmpty());
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra"));
}

TEST(ReloadKey, FileGoneKeepsThePanelsAsFileLoadWould)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    ASSERT_TRUE(QFile::remove(path));
    const QPointer<TChart> panel = w.form.Charts.value(0);
    w.Activate();
    QTest::keyClick(&w.form, Qt::Key_F5);
    QTest::qWait(3 * kQuietMs);
    ASSERT_EQ(w.form.Charts.size(), 2);
    EXPECT_FALSE(panel.isNull());
    EXPECT_EQ(w.form.Charts[0], panel);
}

TEST(ReloadKey, ErrorReachesTheErrorBoxAsFromFileLoad)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    w.Activate();
    WriteInPlace(path, "time,a\n0,1\n1,x1\n");
    QString text, details;
    OnModal<QMessageBox>([&](QMessageBox* b) {
        text = b->text();
        details = b->detailedText();
        b->accept();
    });
    // Queued, as a real key press is: the error leaves the handler into the application's net.
    QMetaObject::invokeMethod(&w.form, [&] { QTest::keyClick(&w.form, Qt::Key_F5); }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, 3000));
    EXPECT_EQ(text, QStringLiteral("'x1' is not a valid floating point value"));
    EXPECT_EQ(details, QStringLiteral("File: ") + path + QStringLiteral("\nLine: 3"));  // the place, in the details only
}

// --- live reload ---

enum class Write { InPlace, Replace };

void Rewrite(Write how, const QString& path, const QByteArray& bytes)
{
    if (how == Write::InPlace)
        WriteInPlace(path, bytes);
    else
        Replace(path, bytes);
}

struct WriteCase {
    const char* name;
    Write how;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class LiveReload : public ::testing::TestWithParam<WriteCase> {};

TEST_P(LiveReload, SameNamesKeepZoomSchemeAndColours)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    const QString svg = dir.filePath(QStringLiteral("run-0-a_vs_time.svg"));
    WriteInPlace(svg, "<svg/>");
    const QDateTime svgTime = QFileInfo(svg).lastModified();
    WriteInPlace(path, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    ASSERT_EQ(w.form.Charts.size(), 2);
    w.form.MenuItemGraphBlackClick();
    w.form.Charts[0]->BottomAxis().SetMinMax(0.5, 1.0);
    w.form.Charts[0]->LeftAxis().SetMinMax(0.7, 0.9);
    const QColor colour1 = w.form.VectorSeries[1]->SeriesColor();

    for (double scale : {5.0, 7.0}) {  // twice: a replaced file is watched again
        SCOPED_TRACE(scale);
        Rewrite(GetParam().how, path, Csv({"a", "b"}, scale));
        ASSERT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, scale, 1); }, 5000));
        ASSERT_EQ(w.form.Charts.size(), 2);
        const TChart& zoomed = *w.form.Charts[0];
        EXPECT_FALSE(zoomed.BottomAxis().Automatic());
        EXPECT_DOUBLE_EQ(zoomed.BottomAxis().Minimum(), 0.5);
        EXPECT_DOUBLE_EQ(zoomed.BottomAxis().Maximum(), 1.0);
        EXPECT_DOUBLE_EQ(zoomed.LeftAxis().Minimum(), 0.7);
        EXPECT_DOUBLE_EQ(zoomed.LeftAxis().Maximum(), 0.9);
        const TChart& automatic = *w.form.Charts[1];
        EXPECT_TRUE(automatic.LeftAxis().Automatic());
        EXPECT_DOUBLE_EQ(automatic.LeftAxis().Maximum(), V(kLastRow, scale, 1));  // the new data's range
        for (const TChart* panel : w.form.Charts) {
            EXPECT_EQ(panel->Color(), QColor(Qt::black));
            EXPECT_EQ(panel->LeftAxis().LabelsFont.Color, QColor(Qt::white));
        }
        EXPECT_EQ(w.form.CloseButtons[0]->FontColor(), QColor::fromRgba(0xFFFFA07A));
        EXPECT_EQ(w.form.VectorSeries[1]->SeriesColor(), colour1);
        EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra"));  // loaded from the command line
    }
    EXPECT_EQ(ReadAll(path), Csv({"a", "b"}, 7.0));
    EXPECT_EQ(ReadAll(svg), QByteArray("<svg/>"));
    EXPECT_EQ(QFileInfo(svg).lastModified(), svgTime);
}

// Two plots of text data, "time" then "frequency", each of two points whose last values are scale.
QByteArray TwoRawPlots(double scale)
{
    QByteArray bytes;
    for (const char* scaleName : {"time", "frequency"}) {
        bytes += QByteArray("Title: t\nPlotname: p\nFlags: real\nNo. Variables: 2\nNo. Points: 2\nVariables:\n\t0\t")
            + scaleName + "\t" + scaleName + "\n\t1\tv(a)\tvoltage\nValues:\n0\t1\n\t0\n1\t"
            + QByteArray::number(scale) + "\n\t" + QByteArray::number(scale) + "\n";
    }
    return bytes;
}

TEST_P(LiveReload, KeepsTheRawPlotChosen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.raw"));
    WriteInPlace(path, TwoRawPlots(1.0));
    TForm1 form;
    form.Formats()->ChoosePlot(path, 0);  // as Shift and the list of plots choose it
    form.FormCreate({path});
    form.show();
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.XNames.value(0), QStringLiteral("time"));

    Rewrite(GetParam().how, path, TwoRawPlots(2.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastY(form, 0) == 2.0; }, 5000));
    EXPECT_EQ(form.XNames.value(0), QStringLiteral("time"));
}

TEST_P(LiveReload, OtherNamesGiveAFreshLoad)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({});
    LoadThroughMenu(w.form, path);
    ASSERT_EQ(w.form.Charts.size(), 2);
    w.form.Charts[0]->BottomAxis().SetMinMax(0.5, 1.0);
    w.form.ChartCloseClick(1);
    w.form.setWindowTitle(QStringLiteral("before"));

    Rewrite(GetParam().how, path, Csv({"a", "c", "d"}, 3.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.Charts.size() == 3; }, 5000));
    EXPECT_EQ(w.form.YNames, (QStringList{"a", "c", "d"}));
    for (const TChart* panel : w.form.Charts) {
        EXPECT_TRUE(panel->BottomAxis().Automatic());
        EXPECT_TRUE(panel->LeftAxis().Automatic());
    }
    EXPECT_DOUBLE_EQ(LastY(w.form, 2), V(kLastRow, 3.0, 2));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra (") + path + ")");  // as File|Load
}

INSTANTIATE_TEST_SUITE_P(EachWayOfWriting, LiveReload,
                         ::testing::Values(WriteCase{"InPlace", Write::InPlace}, WriteCase{"Replaced", Write::Replace}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BrokenCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class LiveReloadBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(LiveReloadBroken, KeepsThePreviousContentThenShowsTheCompletedFile)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    ASSERT_EQ(w.form.Charts.size(), 2);
    w.form.Charts[0]->BottomAxis().SetMinMax(0.5, 1.0);
    const QPointer<TChart> panel0 = w.form.Charts[0];
    const QPointer<TFastLineSeries> series1 = w.form.VectorSeries[1];
    const int count = series1->Count();

    WriteInPlace(path, GetParam().bytes);
    QTest::qWait(4 * kQuietMs);
    ASSERT_EQ(w.form.Charts.size(), 2);
    EXPECT_EQ(w.form.Charts[0], panel0);
    EXPECT_EQ(w.form.VectorSeries[1], series1);
    ASSERT_TRUE(series1 && panel0);
    EXPECT_EQ(series1->Count(), count);
    EXPECT_DOUBLE_EQ(LastY(w.form, 1), V(kLastRow, 1.0, 1));
    EXPECT_DOUBLE_EQ(panel0->BottomAxis().Minimum(), 0.5);

    WriteInPlace(path, Csv({"a", "b"}, 4.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 4.0, 1); }, 5000));
    EXPECT_DOUBLE_EQ(w.form.Charts[0]->BottomAxis().Minimum(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    HalfWrittenOrBad, LiveReloadBroken,
    ::testing::Values(BrokenCase{"CutInsideAnExponent", Csv({"a", "b"}, 2.0, 10) + "1.0,2.5,3e"},
                      BrokenCase{"CutAfterTheSign", Csv({"a", "b"}, 2.0, 10) + "1.0,2.5,-"},
                      BrokenCase{"BadNumber", Csv({"a", "b"}, 2.0, 10) + "1.0,1.2.3,4\n"},
                      BrokenCase{"BadIndependentValue", Csv({"a", "b"}, 2.0, 10) + "x,1,2\n"},
                      BrokenCase{"HeaderOnly", "time,\"a\",\"b\"\n"},
                      BrokenCase{"Emptied", ""},
                      BrokenCase{"BadQuotedHeader", "time,%!%x,b\n0,1,2\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LiveReloadBurst, ManyQuickWritesGiveOneReload)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    // Guarded: a new panel may take the address of the one a reload destroyed.
    QPointer<TChart> seen = w.form.Charts.value(0);
    int reloads = 0;
    // A reload replaces the panels: count the changes, polling much faster than the writes.
    auto poll = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (!t.hasExpired(ms)) {
            QTest::qWait(5);
            if (seen.isNull()) {
                seen = w.form.Charts.value(0);
                ++reloads;
            }
        }
    };
    for (int i = 2; i <= 8; ++i) {
        WriteInPlace(path, Csv({"a", "b"}, i));
        poll(kQuietMs / 8);
    }
    poll(4 * kQuietMs);
    EXPECT_EQ(reloads, 1);
    EXPECT_DOUBLE_EQ(LastY(w.form, 1), V(kLastRow, 8, 1));
}

// Waits until vector 0 shows the file written with scale.
bool ShowsScale(const TForm1& form, double scale)
{
    return QTest::qWaitFor([&] {
        return form.VectorSeries.value(0) && form.VectorSeries[0]->YValues().MaxValue() == V(kLastRow, scale, 0);
    }, 5000);
}

TEST(LiveReloadView, ClosedAndReversedPanelsStayAsTheyWere)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b", "c"}, 1.0));
    ShownWindow w({path});
    ASSERT_EQ(w.form.Charts.size(), 3);
    w.form.ChartCloseClick(1);  // vector b
    w.form.ReverseChart(1);     // vector c: time on the left
    w.form.Charts[1]->LeftAxis().SetMinMax(0.2, 0.4);
    QTest::qWait(20);

    WriteInPlace(path, Csv({"a", "b", "c"}, 6.0));
    ASSERT_TRUE(ShowsScale(w.form, 6.0));
    ASSERT_EQ(w.form.Charts.size(), 2);
    EXPECT_EQ(w.form.Charts[1]->Series(0)->Tag, 2);
    EXPECT_EQ(w.form.Charts[1]->LeftAxis().Title.Caption, QStringLiteral("time"));
    EXPECT_EQ(w.form.Charts[1]->BottomAxis().Title.Caption, QStringLiteral("c"));
    // Reversed: the new values of c lie along X.
    EXPECT_DOUBLE_EQ(w.form.Charts[1]->Series(0)->XValues().MaxValue(), V(kLastRow, 6.0, 2));
    EXPECT_DOUBLE_EQ(w.form.Charts[1]->LeftAxis().Minimum(), 0.2);
    EXPECT_DOUBLE_EQ(w.form.Charts[1]->LeftAxis().Maximum(), 0.4);
    EXPECT_EQ(w.form.VectorSeries[1]->ParentChart(), nullptr);
    EXPECT_EQ(w.form.CloseButtons.size(), 2);
}

TEST(LiveReloadView, CombinedPanelStaysCombined)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b", "c"}, 1.0));
    ShownWindow w({path});
    w.form.ChartCloseClick(1);
    w.form.MenuItemGraphCombineClick();
    ASSERT_EQ(w.form.Charts.size(), 1);
    w.form.Charts[0]->BottomAxis().SetMinMax(0.3, 0.6);
    const QString title = w.form.Charts[0]->Title().Text.join('|');
    QTest::qWait(20);

    WriteInPlace(path, Csv({"a", "b", "c"}, 9.0));
    ASSERT_TRUE(ShowsScale(w.form, 9.0));
    ASSERT_EQ(w.form.Charts.size(), 1);
    EXPECT_EQ(w.form.Charts[0]->SeriesCount(), 2);
    EXPECT_EQ(w.form.Charts[0]->Title().Text.join('|'), title);
    EXPECT_DOUBLE_EQ(w.form.Charts[0]->BottomAxis().Minimum(), 0.3);
    EXPECT_DOUBLE_EQ(w.form.Charts[0]->BottomAxis().Maximum(), 0.6);
}

// A load that combines its vectors (-c here, 11 or more vectors alike) and what the user made
// of it afterwards: the reload of the same names shows that again, not the combined panel.
struct ArrangedCase {
    const char* name;
    bool combineAfterClose;
    int panels;
    QVector<QVector<int>> tags;  // the vectors of each panel after the reload
};

void PrintTo(const ArrangedCase& c, std::ostream* os) { *os << c.name; }

class LiveReloadCombinedLoad : public ::testing::TestWithParam<ArrangedCase> {};

TEST_P(LiveReloadCombinedLoad, KeepsWhatTheUserArranged)
{
    const ArrangedCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b", "c"}, 1.0));
    ShownWindow w({QStringLiteral("-c"), path});
    ASSERT_EQ(w.form.Charts.size(), 1);
    w.form.MenuItemGraphSeparateClick();
    ASSERT_EQ(w.form.Charts.size(), 3);
    w.form.ChartCloseClick(1);  // vector b
    if (c.combineAfterClose)
        w.form.MenuItemGraphCombineClick();
    QTest::qWait(20);

    WriteInPlace(path, Csv({"a", "b", "c"}, 6.0));
    ASSERT_TRUE(ShowsScale(w.form, 6.0));
    ASSERT_EQ(w.form.Charts.size(), c.panels);
    for (qsizetype p = 0; p < w.form.Charts.size(); ++p) {
        QVector<int> tags;
        for (int s = 0; s < w.form.Charts[p]->SeriesCount(); ++s)
            tags.append(w.form.Charts[p]->Series(s)->Tag);
        EXPECT_EQ(tags, c.tags.value(p)) << "panel " << p;
    }
    EXPECT_EQ(w.form.VectorSeries[1]->ParentChart(), nullptr);
    EXPECT_EQ(w.form.CloseButtons.size(), c.panels);
}

INSTANTIATE_TEST_SUITE_P(
    SeparatedThenClosed, LiveReloadCombinedLoad,
    ::testing::Values(ArrangedCase{"Separated", false, 2, {{0}, {2}}},
                      ArrangedCase{"CombinedAgain", true, 1, {{0, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A load command on a file that cannot be opened does not change the file the watch follows.
TEST(LiveReloadFollows, TheShownFileAfterAFailedDrop)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({});
    LoadThroughMenu(w.form, path);
    ASSERT_EQ(w.form.Charts.size(), 2);

    SendDrop(w.form, dir.filePath(QStringLiteral("missing.csv")));
    QTest::qWait(50);  // the drop loads once it has been answered
    ASSERT_EQ(w.form.Charts.size(), 2);

    WriteInPlace(path, Csv({"a", "b"}, 5.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 5.0, 1); }, 5000));
}

#ifdef Q_OS_UNIX
// A named pipe put under the watched name is never opened: that would block the window until a
// writer came. A helper thread tries to be that writer; it can open the pipe only if a reader has.
TEST(LiveReloadFollows, NamedPipeUnderTheWatchedNameIsNotOpened)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    ASSERT_EQ(w.form.Charts.size(), 2);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);

    std::atomic<bool> readerCame{false};
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        const QByteArray name = QFile::encodeName(path);
        while (!stop) {
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {  // a reader has it open: let it go at once with an empty file
                readerCame = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QTest::qWait(4 * kQuietMs);
    w.Activate();
    QTest::keyClick(&w.form, Qt::Key_F5);  // the reader refuses it too
    QTest::qWait(50);
    EXPECT_TRUE(WaitForLoad(w.form));
    stop = true;
    writer.join();
    EXPECT_FALSE(readerCame);
    EXPECT_EQ(w.form.Charts.size(), 2);

    ASSERT_TRUE(QFile::remove(path));
    Replace(path, Csv({"a", "b"}, 3.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 3.0, 1); }, 5000));
}
#endif

TEST(LiveReloadStartup, AFileNamedAtStartThatAppearsLaterIsLoaded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("later.csv"));
    ShownWindow w({path});
    EXPECT_TRUE(w.form.Charts.isEmpty());
    Replace(path, Csv({"a", "b"}, 2.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.form.Charts.size() == 2; }, 5000));
    EXPECT_EQ(w.form.windowTitle(), QStringLiteral("Zintra"));
}

TEST(LiveReloadModal, WaitsWhileADialogIsOpen)
{
    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w({path});
    const QPointer<TChart> panel = w.form.Charts.value(0);
    bool unchangedUnderBox = false;
    OnModal<QMessageBox>([&](QMessageBox* b) {
        WriteInPlace(path, Csv({"a", "b"}, 3.0));
        QTest::qWait(4 * kQuietMs);
        unchangedUnderBox = !panel.isNull() && w.form.Charts.value(0) == panel;
        b->accept();
    });
    w.form.MenuItemHelpAboutClick();
    EXPECT_TRUE(unchangedUnderBox);
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 3.0, 1); }, 5000));
}

// A window showing run.csv (vectors a and b) loaded from the command line, and the centre of its
// first panel.
class LiveReloadPointer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(panel);
        at = panel->rect().center();
    }

    QTemporaryDir dir;
    const QString path = RunCsv(dir, Csv({"a", "b"}, 1.0));
    ShownWindow w{{path}};
    const QPointer<TChart> panel = w.form.Charts.value(0);
    QPoint at;
};

TEST_F(LiveReloadPointer, WaitsWhileAButtonIsHeldOnAPanel)
{
    QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, at);  // a pan begins
    WriteInPlace(path, Csv({"a", "b"}, 3.0));
    QTest::qWait(4 * kQuietMs);
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(w.form.Charts.value(0), panel);
    QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, at);
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 3.0, 1); }, 5000));
}

// Only a drag on a panel holds the reload back: a double click (which can leave the
// application's button state set for good in synthetic input) does not.
TEST_F(LiveReloadPointer, ReloadsAfterADoubleClickOnAPanel)
{
    // QTest's double click ends pressed: the application's button state stays set until the
    // release below, as it can stay set for good after lost or synthetic input.
    QTest::mouseDClick(panel, Qt::LeftButton, Qt::NoModifier, at);
    WriteInPlace(path, Csv({"a", "b"}, 3.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return LastY(w.form, 1) == V(kLastRow, 3.0, 1); }, 5000));
    QTest::mouseRelease(w.form.Charts.value(0, panel), Qt::LeftButton, Qt::NoModifier, at);  // leaves no state behind
}

// --- the check before a live reload ---

struct CheckCase {
    const char* name;
    QByteArray bytes;
    bool loadable;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class ReadLoadableAgreesWithTheLoader : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ReadLoadableAgreesWithTheLoader, OnEachKindOfContent)
{
    const CheckCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    WriteInPlace(path, c.bytes);
    const std::optional<TTableRead> names = ReadLoadable(path, QStringLiteral("shown.csv"));
    EXPECT_EQ(names.has_value(), c.loadable);

    // The loader itself on the same bytes: completes with vectors exactly when the check says so.
    TForm1 form;
    form.FormCreate({});
    bool completed = true;
    try {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    } catch (const std::exception&) {
        completed = false;
    }
    EXPECT_EQ(completed && !form.VectorSeries.isEmpty(), c.loadable);
    if (names) {
        EXPECT_EQ(names->YNames, form.YNames);
        EXPECT_EQ(names->XNames, form.XNames);
        // The read the window shows is the loader's own table, under the name asked for.
        ASSERT_TRUE(names->Table);
        EXPECT_EQ(names->Table->FileName, QStringLiteral("shown.csv"));
        ASSERT_TRUE(form.Table());
        EXPECT_EQ(names->Table->Counts, form.Table()->Counts);
        for (std::size_t c = 0; c < names->Table->Columns.size(); ++c)
            EXPECT_EQ(*names->Table->Columns[c], *form.Table()->Columns[c]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadLoadableAgreesWithTheLoader,
    ::testing::Values(
        CheckCase{"CommaSeparated", "time,\"V(1)\",\"I(L1)\"\n0,1,2\n1,3,4\n", true},
        CheckCase{"BlankSeparated", "time a b\n0 1 2\n1 3 4\n", true},
        CheckCase{"TabSeparated", "time\ta\tb\n0\t1\t2\n1\t3\t4\n", true},
        CheckCase{"TabSeparatedBadValue", "time\ta\n0\t1\n1\t1 2\n", false},
        CheckCase{"WrongFieldCountSkipped", "t,a,b\n0,1,2\n1,3\n\n2,5,6,7\n", true},
        CheckCase{"LineWithoutDelimiterSkipped", "t,a\n0,1\nxyz\n", true},
        CheckCase{"CrLfAndBom", "\xEF\xBB\xBFt,a\r\n0,1\r\n1,2\r\n", true},
        CheckCase{"EndOfFileByteHidesWhatFollows", "t,a\n0,1\n\x1A" "1,x\n", true},
        CheckCase{"BadValue", "t,a,b\n0,1,2\n1,3,x\n", false},
        CheckCase{"BadX", "t,a\n0,1\nq,2\n", false},
        CheckCase{"EmptyField", "t,a,b\n0,1,2\n1,,2\n", true},  // ",," is one delimiter: 2 fields, skipped
        CheckCase{"TooLarge", "t,a\n0,1e999\n", false},
        CheckCase{"SectionMarkerWithoutNumber", "t,%!%x\n0,1\n", false},
        CheckCase{"NoVectors", "t\n0\n", false},
        CheckCase{"OneFieldWithComma", "t,a\n1.0,\n", false},
        CheckCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLoadable, MissingFileIsNotLoadable)
{
    QTemporaryDir dir;
    EXPECT_FALSE(ReadLoadable(dir.filePath(QStringLiteral("none.csv")), {}).has_value());
    EXPECT_FALSE(ReadLoadable(dir.path(), {}).has_value());
}

}  // namespace
