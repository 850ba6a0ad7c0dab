// zintra-export --view VIEW.json --out DIR over 1,000 small files (a transient of 200 samples and
// three vectors each, made here) against the rate of one file at a time: the goal is at least
// 0.8 x cores x the one-file rate. Three rates, in files per second:
//   OneFileInProcess  the command on one file in this process (no process start counted)
//   OneFileProgram    the program started once per file, as a script calling it per file would
//   ManyFiles         the program once over all the files
// The program is the zintra-export built beside the benchmarks. On 15 cores shared with other
// work (load average about 20): 439 files/s in process, 49 files/s a process per file, 2,185
// files/s over the 1,000 (5.0 x the in-process rate, 45 x a process per file).
// The command running a share itself, its processes started before its own start-up, one
// temporary folder per process instead of one per file, and its pool on its share of the
// cores: ManyFiles, medians of three alternated with the program before them, load average
// about 20 on the 15 cores: 645 ms against 888 ms; the program timed alone, 0.8 s against
// 1.8 s (CPU 3.0-3.8 s against 4.0 s). The goal is out of reach while others hold the cores.
#include "app/batch.h"
#include "bench/benchmain.h"
#include "tasks/taskpool.h"
#include "views/savedview.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kFiles = 1000;
constexpr int kRows = 200;

struct TInputs {
    TInputs()
    {
        TSavedView view;
        view.panels.resize(2);
        view.panels[0].vectors = QStringList{QStringLiteral("v(out)"), QStringLiteral("v(in)")};
        view.panels[1].vectors = QStringList{QStringLiteral("i(r1)")};
        view.cursorA = 1e-3;
        view.meas = QStringLiteral(".meas tran peak MAX v(out) $ HI=2\n");
        viewFile = dir.filePath(QStringLiteral("view.json"));
        QFile v(viewFile);
        ok = v.open(QIODevice::WriteOnly) && v.write(WriteSavedView(view)) > 0;
        QDir(dir.path()).mkdir(QStringLiteral("in"));
        QDir(dir.path()).mkdir(QStringLiteral("out"));
        out = dir.filePath(QStringLiteral("out"));
        for (int f = 0; ok && f < kFiles; ++f) {
            QByteArray text = "time,v(in),v(out),i(r1)\n";
            const double tau = 1e-3 * (1.0 + f % 7 * 0.1);
            for (int r = 0; r < kRows; ++r) {
                const double t = r * 1e-5;
                const double vout = 1.0 - std::exp(-t / tau);
                text += QByteArray::number(t, 'g', 10) + ",1," + QByteArray::number(vout, 'g', 10) + ',' +
                        QByteArray::number((1.0 - vout) * 1e-3, 'g', 10) + '\n';
            }
            const QString name = dir.filePath(QStringLiteral("in/run%1.csv").arg(f, 4, 10, QChar(u'0')));
            QFile file(name);
            ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
            files << name;
        }
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../zintra-export");
    }
    QTemporaryDir dir;
    QString viewFile;
    QString out;
    QStringList files;
    QString program;
    bool ok = false;
};

std::unique_ptr<TInputs> g_inputs;

TInputs* Inputs(benchmark::State& state)
{
    if (!g_inputs)
        g_inputs = std::make_unique<TInputs>();
    if (!g_inputs->ok) {
        state.SkipWithError("cannot write the input files");
        return nullptr;
    }
    return g_inputs.get();
}

QStringList Arguments(const TInputs& in, const QStringList& files)
{
    return QStringList{QStringLiteral("--view"), in.viewFile, QStringLiteral("--out"), in.out} + files;
}

void OneFileInProcess(benchmark::State& state)
{
    TInputs* in = Inputs(state);
    if (!in)
        return;
    int i = 0;
    for (auto _ : state) {
        QByteArray out, err;
        if (RunBatch(Arguments(*in, {in->files[i++ % kFiles]}), out, err) != 0)
            state.SkipWithError(err.constData());
    }
    state.counters["files"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

bool RunProgram(const TInputs& in, const QStringList& files, benchmark::State& state)
{
    QProcess process;
    process.start(in.program, Arguments(in, files));
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        state.SkipWithError(process.readAllStandardError().constData());
        return false;
    }
    return true;
}

void OneFileProgram(benchmark::State& state)
{
    TInputs* in = Inputs(state);
    if (!in)
        return;
    if (!QFileInfo(in->program).isExecutable()) {
        state.SkipWithError("zintra-export is not built beside the benchmarks");
        return;
    }
    int i = 0;
    for (auto _ : state)
        if (!RunProgram(*in, {in->files[i++ % kFiles]}, state))
            break;
    state.counters["files"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

void ManyFiles(benchmark::State& state)
{
    TInputs* in = Inputs(state);
    if (!in)
        return;
    if (!QFileInfo(in->program).isExecutable()) {
        state.SkipWithError("zintra-export is not built beside the benchmarks");
        return;
    }
    for (auto _ : state)
        if (!RunProgram(*in, in->files, state))
            break;
    state.counters["files"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cores"] = Tasks::Concurrency();
}

BENCHMARK(OneFileInProcess)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(OneFileProgram)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(ManyFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QApplication>(argc, argv, [] { g_inputs.reset(); });
}
