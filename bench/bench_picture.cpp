// The window of the 1,000,000-row x 10-vector file (10 panels, as it opens, 672 x 512) written
// as a PNG at 2 x and as a PDF, next to one screen paint of the same window.
//
//   ScreenPaint   the client area and its panels painted once at screen size, as a repaint does
//   GridImage/2   the grid drawn at 2 x into an image (the PNG's drawing without its encoding)
//   WritePng/2    the PNG at 2 x, drawn, encoded and written
//   WritePdf      the PDF, drawn as vectors and written
//
// File: rows1m_vec10.csv from the folder in ZINTRA_BENCH_DIR (written by gen_benchfiles), else
// written into a temporary folder first.
#include "app/plot.h"
#include "bench/benchfiles.h"
#include "bench/benchmain.h"
#include "data/textfile.h"
#include "export/windowpicture.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

struct TBenchWindow {
    TBenchWindow()
    {
        QString path;
        if (const QByteArray dir = qgetenv("ZINTRA_BENCH_DIR"); !dir.isEmpty())
            path = QString::fromLocal8Bit(dir) + QStringLiteral("/rows1m_vec10.csv");
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            path = files.filePath(QStringLiteral("rows1m_vec10.csv"));
            if (!WriteBenchFile(BenchFiles()[0], path.toStdString()))
                throw std::runtime_error("cannot write the input file");
        }
        form = std::make_unique<TForm1>();
        form->FormCreate({});
        form->resize(672, 512 + form->MainMenu1->sizeHint().height());
        form->layout()->activate();
        TTextFile file;
        file.Open(path);
        form->LoadCSVFile(file);
        file.Close();
        form->FormResize();
        if (form->Charts.size() != 10)
            throw std::runtime_error("expected 10 panels");
    }
    QTemporaryDir files;
    std::unique_ptr<TForm1> form;
};

std::unique_ptr<TBenchWindow> g_window;

TForm1& Window()
{
    if (!g_window)
        g_window = std::make_unique<TBenchWindow>();
    return *g_window->form;
}

void ScreenPaint(benchmark::State& state)
{
    TForm1& form = Window();
    QImage image(form.ClientArea->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        form.ClientArea->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void GridImage(benchmark::State& state)
{
    TForm1& form = Window();
    for (auto _ : state) {
        const QImage image = picture::GridImage(form.PictureGrid(), static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void WritePng(benchmark::State& state)
{
    TForm1& form = Window();
    const QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("w.png"));
    for (auto _ : state) {
        if (!picture::WriteGridPng(form.PictureGrid(), name, static_cast<int>(state.range(0))).isEmpty())
            state.SkipWithError("not written");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
}

void WritePdf(benchmark::State& state)
{
    TForm1& form = Window();
    const QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("w.pdf"));
    for (auto _ : state) {
        if (!picture::WriteGridPdf(form.PictureGrid(), name).isEmpty())
            state.SkipWithError("not written");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(name).size());
}

BENCHMARK(ScreenPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(GridImage)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePng)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(WritePdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return BenchMain<QApplication>(argc, argv, [] { g_window.reset(); });
}
