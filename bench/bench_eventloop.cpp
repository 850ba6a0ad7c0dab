// The window's thread while a big file loads: a 1 ms timer on it measures the longest gap of the
// event loop, and Esc during the read measures the time until the window is back (the previous
// file on screen, repainted) and until the load's thread has stopped. Targets: longest gap
// <= 50 ms, back <= 100 ms. The baseline is the same load read on the window's thread
// (LoadCSVFile): its whole duration was the gap before loads moved off that thread.
//
// The file (about 1 GB: 5,600,000 rows x 10 vectors; ZINTRA_BENCH_EVENTLOOP_ROWS sets the rows)
// is written into a temporary folder, or taken from ZINTRA_BENCH_DIR when it is there.
#include "app/application.h"
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "chart/chart.h"
#include "data/textfile.h"
#include "loading/loader.h"
#include "loading/loadoverlay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

QString g_big;
QString g_small;

// The gaps between the ticks of a 1 ms timer on the window's thread.
class TGapMeter {
public:
    explicit TGapMeter(const TForm1& form) : m_form(form)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start()
    {
        m_clock.start();
        m_last = 0;
        m_lastBusy = m_form.LoadRunning();
        m_timer.start();
    }
    void Stop() { m_timer.stop(); Tick(); }
    qint64 NowNs() const { return m_clock.nsecsElapsed(); }
    double LongestMs() const { return static_cast<double>(m_longest) / 1e6; }
    double LongestWhileReadingMs() const { return static_cast<double>(m_longestReading) / 1e6; }
    qint64 LastTickWhileReadingNs() const { return m_lastBusyTick; }

private:
    void Tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const bool busy = m_form.LoadRunning();
        m_longest = std::max(m_longest, now - m_last);
        if (busy && m_lastBusy)
            m_longestReading = std::max(m_longestReading, now - m_last);
        if (busy)
            m_lastBusyTick = now;
        m_last = now;
        m_lastBusy = busy;
    }
    const TForm1& m_form;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    bool m_lastBusy = false;
    qint64 m_longest = 0;
    qint64 m_longestReading = 0;
    qint64 m_lastBusyTick = 0;
};

void SpinUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    while (!done())
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// A window showing the small file, as a user has it before opening the big one.
std::unique_ptr<TForm1> ShownWindow()
{
    auto form = std::make_unique<TForm1>();
    form->FormCreate({});
    form->FormResize();
    form->show();
    form->LoadFileFromMenu(g_small);
    SpinUntil([&] { return !form->LoadRunning(); });
    return form;
}

// The whole load of the big file from File|Load: the read on its thread, then the panels built
// and painted on the window's thread.
void EventLoopDuringLoad(benchmark::State& state)
{
    double longest = 0;
    double longestReading = 0;
    double showMs = 0;
    double buildMs = 0;
    double paintMs = 0;
    for (auto _ : state) {
        std::unique_ptr<TForm1> form = ShownWindow();
        TGapMeter meter(*form);
        qint64 shown = 0;
        QObject::connect(form.get(), &TForm1::FileLoaded, [&] { shown = meter.NowNs(); });
        meter.Start();
        form->LoadFileFromMenu(g_big);
        SpinUntil([&] { return !form->LoadRunning(); });
        // The first frame of the new panels, as the event loop would paint it next.
        form->ClientArea->repaint();
        QCoreApplication::processEvents();
        meter.Stop();
        const qint64 readEnd = meter.LastTickWhileReadingNs();
        const qint64 end = meter.NowNs();
        benchmark::DoNotOptimize(form->VectorSeries.size());
        longest = std::max(longest, meter.LongestMs());
        longestReading = std::max(longestReading, meter.LongestWhileReadingMs());
        showMs = std::max(showMs, static_cast<double>(end - readEnd) / 1e6);
        buildMs = std::max(buildMs, static_cast<double>(shown - readEnd) / 1e6);
        paintMs = std::max(paintMs, static_cast<double>(end - shown) / 1e6);
        if (form->VectorSeries.size() != 10)
            state.SkipWithError("the big file did not load");
        state.PauseTiming();
        form.reset();  // its columns go outside the measured time
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longest;
    state.counters["longest_gap_reading_ms"] = longestReading;
    // After the read, on the window's thread: the panels and series built from the table
    // (ShowTable), then their first paint.
    state.counters["build_and_paint_ms"] = showMs;
    state.counters["build_ms"] = buildMs;
    state.counters["first_paint_ms"] = paintMs;
    state.counters["gap_vs_target_50ms"] = longest / 50.0;
}

// Esc after a third of the file has been read: the window is back with the previous file
// (caption, panels, a repaint of the client area), and the load's thread ends.
void CancelByEsc(benchmark::State& state)
{
    double backMs = 0;
    double stoppedMs = 0;
    for (auto _ : state) {
        std::unique_ptr<TForm1> form = ShownWindow();
        const QVector<TChart*> charts = form->Charts;
        const QString caption = form->windowTitle();
        form->LoadFileFromMenu(g_big);
        SpinUntil([&] {
            const TLoadOverlay* overlay = form->Loader().Overlay();
            return overlay && overlay->isVisible() && overlay->Fraction() >= 0.33;
        });
        QElapsedTimer clock;
        clock.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &press);
        form->ClientArea->repaint();
        const qint64 back = clock.nsecsElapsed();
        form->Loader().JoinRetired();
        const qint64 stopped = clock.nsecsElapsed();
        if (form->LoadRunning() || form->Charts != charts || form->windowTitle() != caption)
            state.SkipWithError("the window is not as it was");
        backMs = std::max(backMs, static_cast<double>(back) / 1e6);
        stoppedMs = std::max(stoppedMs, static_cast<double>(stopped) / 1e6);
        state.SetIterationTime(static_cast<double>(stopped) / 1e9);
    }
    state.counters["back_ms"] = backMs;
    state.counters["thread_stopped_ms"] = stoppedMs;
    state.counters["back_vs_target_100ms"] = backMs / 100.0;
}

// The baseline: the same load on the window's thread, which blocked the event loop throughout.
void BlockingLoad(benchmark::State& state)
{
    std::unique_ptr<TForm1> form = ShownWindow();
    for (auto _ : state) {
        TTextFile file;
        file.Open(g_big);
        form->LoadCSVFile(file);
        form->ClientArea->repaint();
        benchmark::DoNotOptimize(form->VectorSeries.size());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    bool ok = false;
    int rows = qEnvironmentVariableIntValue("ZINTRA_BENCH_EVENTLOOP_ROWS", &ok);
    if (!ok || rows <= 0)
        rows = 5'600'000;
    const std::string name = "eventloop_rows" + std::to_string(rows) + "_vec10.csv";
    const TBenchFile big{name.c_str(), rows, 10, false};
    const TBenchFile small{"eventloop_small.csv", 1000, 3, false};

    std::unique_ptr<QTemporaryDir> temporary;
    QString folder = qEnvironmentVariable("ZINTRA_BENCH_DIR");
    if (folder.isEmpty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path();
    }
    g_big = QDir(folder).filePath(QString::fromStdString(name));
    g_small = QDir(folder).filePath(QStringLiteral("eventloop_small.csv"));
    for (const auto& [file, path] : {std::pair{&big, g_big}, std::pair{&small, g_small}})
        if (!QFileInfo::exists(path) && !WriteBenchFile(*file, path.toStdString())) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    std::fprintf(stderr, "%s: %.0f MB\n", qPrintable(g_big), static_cast<double>(QFileInfo(g_big).size()) / 1e6);

    benchmark::RegisterBenchmark("EventLoop/WhileLoading", EventLoopDuringLoad)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RegisterBenchmark("EventLoop/CancelByEsc", CancelByEsc)
        ->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
    benchmark::RegisterBenchmark("EventLoop/BlockingLoadBaseline", BlockingLoad)
        ->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
