// The pointer read-out against one full-view paint, on a 1000 x 600 panel with 10 series of
// 1,000,000 points each.
//
// PointerMove: one mouse-move event delivered to the painted panel through the application
// object, with the read-out handlers of a TForm1 connected as the loader and panel creation
// connect them: the panel's hit-test of every series against what the last paint drew, the
// series' enter/leave events and the window's move handler, which fills the box. The pointer
// alternates between two places on the first series' line (the handler asks the series from the
// last one down, so that is the longest walk). PointerOnOff alternates between the line and a
// place off every line, so every move also runs a series enter or leave handler.
// Paint: one TChart::Draw of the whole view into a 1000 x 600 image, as a repaint after a
// view change does (the view is nudged by a billionth of its span each time, so every paint
// reduces afresh instead of reusing the last polylines).
// The last line printed is the ratio move / paint; a move must cost a small fraction of a paint.
#include "app/application.h"
#include "app/plot.h"
#include "bench/benchmain.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSeries = 10;
constexpr int kPoints = 1'000'000;
const QSize kPanel(1000, 600);

struct TScene {
    TForm1 form;
    TChart* chart{};
    QImage image{kPanel, QImage::Format_ARGB32_Premultiplied};
    QPoint onLine[2];
    QPoint offLines;
    bool ready{false};
};

std::unique_ptr<TScene> scene;  // released before the application object goes

TScene& Scene()
{
    if (scene)
        return *scene;
    scene = std::make_unique<TScene>();
    TScene& s = *scene;
    s.form.resize(kPanel.width() + 40, kPanel.height() + 80);
    s.chart = new TChart(s.form.ClientArea);
    s.chart->setGeometry(QRect(QPoint(10, 10), kPanel));
    QObject::connect(s.chart, &TChart::OnMouseMove, &s.form, &TForm1::ChartMouseMove);
    QObject::connect(s.chart, &TChart::OnMouseLeave, &s.form, &TForm1::ChartMouseExit);
    QObject::connect(s.chart, &TChart::OnGetAxisLabel, &s.form, &TForm1::ChartGetAxisLabel);
    std::vector<double> xs(kPoints), ys(kPoints);
    for (int k = 0; k < kSeries; ++k) {
        // Bands 10 apart, each a slow wave with fast ripple: every pixel column holds a
        // thousand points and a short vertical run.
        for (int i = 0; i < kPoints; ++i) {
            xs[static_cast<size_t>(i)] = i;
            ys[static_cast<size_t>(i)] = 10.0 * k + 2.0 * std::sin(i * 3.0e-5 + k) + 0.5 * std::sin(i * 0.37);
        }
        auto* series = new TFastLineSeries(&s.form);
        series->SetLegendTitle(QStringLiteral("v%1").arg(k));
        series->SetSeriesColor(QColor::fromHsv(36 * k, 200, 200));
        series->SetParentChart(s.chart);
        series->AddXYs(xs.data(), ys.data(), kPoints);
        QObject::connect(series, &TFastLineSeries::OnMouseEnter, &s.form, &TForm1::SeriesMouseEnter);
        QObject::connect(series, &TFastLineSeries::OnMouseLeave, &s.form, &TForm1::SeriesMouseExit);
    }
    s.chart->render(&s.image);  // as on screen: the hit-tests read this paint
    // Two pixels on the first series' line, and one on no line, found by the chart's own hit-test.
    const QRect plot = s.chart->ChartRect();
    auto onNone = [&](QPoint p) {
        for (int k = 0; k < kSeries; ++k)
            if (s.chart->Series(k)->ValueIndexAt(p) >= 0)
                return false;
        return true;
    };
    int found = 0;
    for (int column = plot.left() + plot.width() / 3; column < plot.right() && found < 2; column += 97) {
        const TFastLineSeries& first = *s.chart->Series(0);
        const int index = static_cast<int>(std::lround(s.chart->BottomAxis().InternalCalcPosPoint(column)));
        if (index < 0 || index >= kPoints)
            continue;
        const QPoint p(column, static_cast<int>(std::lround(s.chart->LeftAxis().CalcPosValue(first.YValues()[index]))));
        if (first.ValueIndexAt(p) >= 0)
            s.onLine[found++] = p;
    }
    bool freeSpot = false;
    for (int row = plot.top() + 1; row < plot.bottom() && !freeSpot; ++row) {
        s.offLines = QPoint(s.onLine[0].x(), row);
        freeSpot = onNone(s.offLines);
    }
    s.ready = found == 2 && freeSpot;
    return s;
}

void Move(TChart& chart, QPoint p)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(p), chart.mapToGlobal(QPointF(p)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&chart, &event);
}

void Paint(benchmark::State& state)
{
    TScene& s = Scene();
    s.chart->UndoZoom();
    const double low = s.chart->BottomAxis().Minimum();
    const double high = s.chart->BottomAxis().Maximum();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        s.chart->BottomAxis().SetMinMax(low, odd ? high - (high - low) * 1e-9 : high);
        QPainter painter(&s.image);
        s.chart->Draw(painter, QRect(QPoint(0, 0), kPanel));
        benchmark::DoNotOptimize(s.image.constBits());
    }
    s.chart->UndoZoom();
}

void PointerMove(benchmark::State& state, bool alternateOffLine)
{
    TScene& s = Scene();
    if (!s.ready) {
        state.SkipWithError("no pixel on the line found");
        return;
    }
    s.chart->render(&s.image);  // the panel's last paint, as on screen
    const QPoint second = alternateOffLine ? s.offLines : s.onLine[1];
    bool flip = false;
    int misses = 0;
    for (auto _ : state) {
        Move(*s.chart, flip ? second : s.onLine[0]);
        misses += s.chart->Series(0)->GetCursorValueIndex() < 0 && !flip;
        flip = !flip;
    }
    if (misses)
        state.SkipWithError("the pointer missed the line");
    state.counters["box_x"] = s.form.Rectangle1->x();
}

// Prints as usual, then the ratio of the moves' times to the paint's.
class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto paint = m_times.find("Paint");
        if (paint == m_times.end())
            return;
        for (const auto& [name, time] : m_times)
            if (name != "Paint")
                std::printf("%s / Paint = %.5f (1 : %.0f)\n", name.c_str(), time / paint->second,
                            paint->second / time);
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv)
{
    TBenchMain<TApplication> bench(argc, argv);
    if (!bench.FlagsKnown())
        return 1;
    // Both in microseconds, so the reporter's ratio compares like with like.
    benchmark::RegisterBenchmark("Paint", Paint)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PointerMove", PointerMove, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PointerOnOff", PointerMove, true)->Unit(benchmark::kMicrosecond);
    TRatioReporter reporter;
    bench.Run(&reporter);
    scene.reset();
    return 0;
}
