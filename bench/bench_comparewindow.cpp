// File|Add file to compare… against File|Load of the same file: the load is the window's own
// LoadCSVFile (its table, panels and series), the addition TCompareFeature::AddFile of that file
// under a second name (its table, the pairing with the shown file, its series on the panels).
// The target is Add <= Load: adding reads the file with the loader's reader and options and
// copies no column. ShowDifferences is the difference panels of the added file against the shown
// one (one union-grid pass per vector pair, with the tolerance check).
//
// Files: rows1m_vec10.csv and rows50k_vec200.csv of bench/benchfiles.h, from the folder in
// ZINTRA_BENCH_DIR (written by gen_benchfiles), else written into a temporary folder first.
#include "app/application.h"
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"
#include "comparison/comparefeature.h"
#include "data/textfile.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<QTemporaryDir> scratch;  // written files and the second names

QString Folder()
{
    if (!scratch)
        scratch = std::make_unique<QTemporaryDir>();
    return scratch->path();
}

// The file of that name, and a second name of it (a link: the same bytes, another path).
bool Files(const TBenchFile& file, QString& path, QString& other)
{
    const QString dir = qEnvironmentVariableIsSet("ZINTRA_BENCH_DIR") ? qEnvironmentVariable("ZINTRA_BENCH_DIR") : Folder();
    path = dir + u'/' + QString::fromLatin1(file.name);
    if (!QFile::exists(path) && !WriteBenchFile(file, path.toStdString()))
        return false;
    other = Folder() + QStringLiteral("/other-") + QString::fromLatin1(file.name);
    return QFile::exists(other) || QFile::link(path, other);
}

const TBenchFile* FileNamed(const char* name)
{
    for (const TBenchFile& file : BenchFiles())
        if (std::string(file.name) == name)
            return &file;
    return nullptr;
}

void Load(benchmark::State& state, const char* name)
{
    QString path, other;
    if (!Files(*FileNamed(name), path, other)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    TForm1 form;
    for (auto _ : state) {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
    }
}

void Add(benchmark::State& state, const char* name)
{
    QString path, other;
    if (!Files(*FileNamed(name), path, other)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    TForm1 form;
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
    for (auto _ : state) {
        state.PauseTiming();
        form.Compare().RemoveAll();
        state.ResumeTiming();
        const QString error = form.Compare().AddFile(other);
        if (!error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
    }
}

void ShowDifferences(benchmark::State& state, const char* name)
{
    QString path, other;
    if (!Files(*FileNamed(name), path, other)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    TForm1 form;
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
    form.Compare().AddFile(other);
    for (auto _ : state) {
        form.Compare().DifferencesAction()->setChecked(true);
        state.PauseTiming();
        form.Compare().DifferencesAction()->setChecked(false);
        state.ResumeTiming();
    }
}

BENCHMARK_CAPTURE(Load, rows1m_vec10, "rows1m_vec10.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Add, rows1m_vec10, "rows1m_vec10.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Load, rows50k_vec200, "rows50k_vec200.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Add, rows50k_vec200, "rows50k_vec200.csv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ShowDifferences, rows1m_vec10, "rows1m_vec10.csv")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<TApplication>(argc, argv, [] { scratch.reset(); });
}
