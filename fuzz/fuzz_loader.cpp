// The whole loader on fuzzed file contents, on one offscreen main window reused across runs (as
// a user loads file after file). Each run starts from the default flags so that an input gives
// the same result whatever ran before it. After the load every panel is drawn into a small
// image, so the chart layer meets whatever numbers the file held, and written as SVG documents.
#include "fuzz/fuzzcheck.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "data/textfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

QApplication* g_app = nullptr;
TForm1* g_form = nullptr;
QString g_path;
QString g_svgBase;

void CheckAxis(const TChartAxis& axis)
{
    Check(std::isfinite(axis.Minimum()) && std::isfinite(axis.Maximum()));
    Check(axis.Minimum() < axis.Maximum());
    Check(std::isfinite(axis.CalcPosValue(axis.Minimum())) && std::isfinite(axis.CalcPosValue(axis.Maximum())));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_app = new QApplication(*argc, *argv);  // lives until the process ends
    g_form = new TForm1;
    g_form->FormCreate({});
    g_form->resize(672, 512);
    g_path = QDir::tempPath() + QStringLiteral("/zintra-fuzz-loader-%1.csv").arg(static_cast<qlonglong>(getpid()));
    std::atexit([] { QFile::remove(g_path); });
    g_svgBase = QDir::tempPath() + QStringLiteral("/zintra-fuzz-loader-%1.svg").arg(static_cast<qlonglong>(getpid()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        QFile out(g_path);
        Check(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Check(out.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == static_cast<qint64>(size));
    }
    TForm1& form = *g_form;
    form.CombineVectors = false;
    form.StartBlack = size % 2 == 1;
    form.MenuItemGraphWhiteClick();

    TTextFile file;
    bool complete = false;
    try {
        file.Open(g_path);
        form.LoadCSVFile(file);
        complete = true;
    } catch (const EConvertError&) {
    } catch (const EInOutError&) {
    }
    file.Close();

    Check(form.CloseButtons.size() == form.Charts.size());
    Check(form.ReverseButtons.size() == form.Charts.size());
    Check(form.YNames.size() == form.XNames.size());
    if (complete) {
        const qsizetype n = form.YNames.size();
        Check(form.VectorSeries.size() == n);
        Check(form.Charts.size() == (n == 0 ? 0 : form.CombineVectors ? 1 : n));
    }

    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    for (TChart* chart : std::as_const(form.Charts)) {
        QPainter painter(&image);
        chart->Draw(painter, image.rect());
        painter.end();
        CheckAxis(chart->LeftAxis());
        CheckAxis(chart->BottomAxis());
    }
    // The documents of what was drawn: no coordinate may be NAN or INF (the title is written
    // after the frame and grid, the polylines after it; only those two hold input text).
    QStringList written;
    try {
        written = form.WriteAllChartsSVG(g_svgBase);
    } catch (const EInOutError&) {
        // A title long enough makes a full name over 259 characters: refused, nothing written.
        Check(!QFileInfo::exists(g_svgBase));
    }
    for (const QString& name : written) {
        QFile svg(name);
        Check(svg.open(QIODevice::ReadOnly));
        const QByteArray text = svg.readAll();
        svg.close();
        QFile::remove(name);
        Check(text.endsWith("</svg>\r\n"));
        const qsizetype title = text.indexOf("class=\"heavy\">");
        const QByteArray coordinates = text.left(title) + text.mid(text.indexOf("<polyline"));
        Check(!coordinates.contains("NAN") && !coordinates.contains("INF"));
    }
    QCoreApplication::processEvents();
    return 0;
}
