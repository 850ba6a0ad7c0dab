// Computed vectors against the cost of writing their result, on 100,000,000 points (set
// ZINTRA_COMPUTE_POINTS for another size; the run needs about 40 bytes a point).
//
// WriteResult: the floor. A new column of n doubles made as the evaluator makes it (NewColumn)
// and then written on every core in the evaluator's pieces: what any evaluation must at least
// pay for its result. WritePlainVector: a std::vector<double>(n, 1.0), for comparison.
// Difference: V(a)-V(b) through the expression reader and evaluator, into a new column with its
// NaN count. The others show the functions' costs on the same data.
// WindowAdd: the whole of Tools|Add computed vector… in a (hidden) window on a file of those
// columns: parse, evaluate, and the result made a new column of the file's table with its
// series and panel, no point copied; against Difference it shows what the window adds.
// LongSum: V(a)+V(a)+… of 30,000 terms on the first 200,000 points; its counter gives the
// scratch the evaluation held (all pieces together), which stays a block per running piece.
// Each line gives ns per point; the last lines print each time as a ratio to WriteResult.
#include "app/application.h"
#include "app/computed.h"
#include "app/plot.h"
#include "bench/benchmain.h"
#include "compute/columnstorage.h"
#include "compute/evaluate.h"
#include "compute/expression.h"
#include "compute/parallel.h"

#include <benchmark/benchmark.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

qsizetype Points()
{
    bool ok = false;
    const qlonglong n = qEnvironmentVariableIntValue("ZINTRA_COMPUTE_POINTS", &ok);
    return ok && n > 0 ? static_cast<qsizetype>(n) : qsizetype{100'000'000};
}

struct TData {
    QStringList names{QStringLiteral("time"), QStringLiteral("V(a)"), QStringLiteral("V(b)")};
    std::shared_ptr<const TDataTable> table;  // the same columns as a loaded file's table
    std::vector<TColumnSpan> columns;
};

const TData& Data()
{
    static const TData data = [] {
        TData d;
        const qsizetype n = Points();
        const auto size = static_cast<std::size_t>(n);
        std::vector<double> x(size), a(size), b(size);
        ParallelPieces(n, 1 << 16, [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i) {
                const auto k = static_cast<std::size_t>(i);
                x[k] = static_cast<double>(i) * 1e-9;
                a[k] = std::sin(static_cast<double>(i) * 1e-4);
                b[k] = 0.5 * std::cos(static_cast<double>(i) * 3e-4);
            }
        });
        auto table = std::make_shared<TDataTable>();
        table->FileName = QStringLiteral("bench.csv");
        table->Names = d.names;
        for (std::vector<double>* column : {&x, &a, &b}) {
            table->ColumnStats.push_back(TValueStats::Of(column->data(), size));
            table->Columns.push_back(MakeValueBuffer(std::move(*column)));
        }
        table->FirstColumnShortStats = TValueStats::Of(table->Columns[0]->data(), size - 1);
        table->Counts = {n, n};
        for (const TColumnBuffer& column : table->Columns)
            d.columns.push_back({column->data(), n});
        d.table = std::move(table);
        return d;
    }();
    return data;
}

void SetPerPoint(benchmark::State& state, qsizetype n)
{
    // Seconds per (n / 1e9) points: ns per point.
    state.counters["ns/point"] = benchmark::Counter(static_cast<double>(n) * 1e-9,
                                                    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void WriteResult(benchmark::State& state)
{
    const qsizetype n = Data().columns[0].count;
    for (auto _ : state) {
        std::vector<double> out = NewColumn(n);
        double* p = out.data();
        ParallelPieces(n, 1 << 16, [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                p[i] = 1.0;
        });
        benchmark::DoNotOptimize(out.data());
    }
    SetPerPoint(state, n);
}

void WritePlainVector(benchmark::State& state)
{
    const qsizetype n = Data().columns[0].count;
    for (auto _ : state) {
        std::vector<double> out(static_cast<std::size_t>(n), 1.0);
        benchmark::DoNotOptimize(out.data());
    }
    SetPerPoint(state, n);
}

void Evaluate(benchmark::State& state, const char* text)
{
    const TData& data = Data();
    const TExpression expression = TExpression::Parse(QString::fromLatin1(text), data.names);
    qsizetype nans = 0;
    for (auto _ : state) {
        const TComputedColumn result = EvaluateExpression(expression, data.columns);
        nans = result.nanCount;
        benchmark::DoNotOptimize(result.values.data());
    }
    state.counters["NaN"] = static_cast<double>(nans);
    SetPerPoint(state, data.columns[0].count);
}

void WindowAdd(benchmark::State& state)
{
    const TData& data = Data();
    TForm1 form;
    TTableRead read;
    read.Stage = TTableRead::TStage::Done;
    read.VectorCount = 2;
    read.YNames = {data.names[1], data.names[2]};
    read.XNames = {data.names[0], data.names[0]};
    read.NamedVectors = 2;
    read.Table = data.table;
    for (auto _ : state) {
        state.PauseTiming();
        form.ShowTable(read);  // the file alone again: the last vector's column goes
        state.ResumeTiming();
        benchmark::DoNotOptimize(form.ComputedVectors().Add(QStringLiteral("vd"), QStringLiteral("V(a)-V(b)")));
    }
    SetPerPoint(state, data.columns[0].count);
}

void LongSum(benchmark::State& state)
{
    const TData& data = Data();
    const qsizetype n = std::min<qsizetype>(data.columns[0].count, 200'000);
    std::vector<TColumnSpan> columns = data.columns;
    for (TColumnSpan& column : columns)
        column.count = n;
    const TExpression expression =
        TExpression::Parse(QStringLiteral("V(a)") + QStringLiteral("+V(a)").repeated(29'999), data.names);
    TEvaluationCost cost;
    for (auto _ : state) {
        const TComputedColumn result = EvaluateExpression(expression, columns, nullptr, &cost);
        benchmark::DoNotOptimize(result.values.data());
    }
    state.counters["scratchBytes"] = static_cast<double>(cost.scratchBytes);
    SetPerPoint(state, n);
}

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = m_times.find("WriteResult");
        if (floor == m_times.end())
            return;
        for (const auto& [name, time] : m_times)
            std::printf("%s / WriteResult = %.2f (medians)\n", name.c_str(), time / floor->second);
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<TApplication> bench(argc, argv);  // the application object: for WindowAdd's window
    if (!bench.FlagsKnown())
        return 1;
    std::printf("%lld points, %d threads\n", static_cast<long long>(Points()), ParallelThreadCount());
    const auto add = [](const char* name, auto fn) {
        return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinWarmUpTime(0.5)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);
    };
    add("WriteResult", WriteResult);
    add("WritePlainVector", WritePlainVector);
    add("Difference", [](benchmark::State& s) { Evaluate(s, "V(a)-V(b)"); });
    add("WindowAdd", WindowAdd);
    add("Decibel", [](benchmark::State& s) { Evaluate(s, "db(V(a))"); });
    add("Power", [](benchmark::State& s) { Evaluate(s, "V(a)*V(b)*1k"); });
    add("Derivative", [](benchmark::State& s) { Evaluate(s, "d(V(a))"); });
    add("Integral", [](benchmark::State& s) { Evaluate(s, "integ(V(a)-V(b))"); });
    add("Shift", [](benchmark::State& s) { Evaluate(s, "shift(V(a), 1u)"); });
    add("LongSum", LongSum);
    TRatioReporter reporter;
    bench.Run(&reporter);
    return 0;
}
