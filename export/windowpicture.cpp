#include "export/windowpicture.h"

#include "chart/chart.h"
#include "panels/speedbutton.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QWidget>

#include <cmath>

namespace picture {

namespace {

// An image this large (1 GiB of pixels) is refused: encoding it would take minutes and most
// machines' memory.
constexpr qint64 kMaxImageBytes = qint64{1} << 30;

// The resolution the screen draws text at, so a picture's text has the size it has on screen.
int ScreenDpi(const QWidget& widget)
{
    const int dpi = widget.logicalDpiY();
    // The result must stay positive, since WriteGridPdf divides by it.
    return dpi > 0 ? dpi : 96;
}

// A panel and what else is drawn on it, at its own origin; its buttons are window controls.
void PaintPanel(QPainter& painter, TChart& chart, const QWidget* skip)
{
    painter.save();
    // The clip covers the chart's own drawing only; it is restored before the child widgets are
    // painted.
    painter.setClipRect(QRect(QPoint(0, 0), chart.size()));
    chart.Draw(painter, QRect(QPoint(0, 0), chart.size()));
    painter.restore();
    for (QObject* object : chart.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // isHidden rather than !isVisible, so children still count when the window itself is not
        // on screen.
        if (!child || child->isHidden() || child == skip || qobject_cast<TSpeedButton*>(child))
            continue;
        painter.save();
        // DrawChildren without DrawWindowBackground: the child paints itself and its children, but
        // no background is filled over the chart beneath it.
        child->render(&painter, child->pos(), QRegion(), QWidget::DrawChildren);
        painter.restore();
    }
}

// Writes bytes to fileName whole, or not at all; the message of the failure, else empty. Only a
// regular file is replaced: the replace renames a new file over the target, which would put a
// plain file in place of a device or a named pipe (as root, even of /dev/null).
QString SaveBytes(const QString& fileName, const QByteArray& bytes)
{
    if (const QFileInfo target(fileName); target.exists() && !target.isFile())
        return QStringLiteral("Cannot create file %1: it is not a regular file").arg(fileName);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot create file %1: %2").arg(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Error writing file %1: %2").arg(fileName, file.errorString());
    return {};
}

void SetScreenResolution(QImage& image, const QWidget& widget)
{
    // An inch is 0.0254 m, so 96 dpi gives 3780 dots per metre. Call this before a painter is
    // opened on the image, because point-sized fonts take their pixel size from it. The scale is
    // left out on purpose: the painter's own scaling already enlarges the text.
    const int dpm = static_cast<int>(std::lround(ScreenDpi(widget) / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
}

}  // namespace

void PaintGrid(QPainter& painter, const TGrid& grid)
{
    // The picture holds the panels only: the thin seams the grid leaves between them and the
    // window's edge take the panels' own face, not the window's gradient.
    QColor face = Qt::white;
    for (const TChart* chart : *grid.Panels)
        if (chart) {
            face = chart->Color();
            break;
        }
    painter.fillRect(QRect(QPoint(), grid.ClientArea->size()), face);
    for (TChart* chart : *grid.Panels) {
        if (!chart || chart->isHidden() || chart->parentWidget() != grid.ClientArea)
            continue;
        painter.save();
        painter.translate(chart->pos());
        PaintPanel(painter, *chart, grid.ReadoutBox);
        painter.restore();
    }
}

QImage GridImage(const TGrid& grid, int scale)
{
    const QSize size = grid.ClientArea->size() * scale;
    if (!ValidScale(scale) || size.isEmpty() || qint64(size.width()) * size.height() * 4 > kMaxImageBytes)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    SetScreenResolution(image, *grid.ClientArea);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    PaintGrid(painter, grid);
    painter.end();
    return image;
}

QString WriteGridPng(const TGrid& grid, const QString& fileName, int scale)
{
    if (!ValidScale(scale))
        return QStringLiteral("The scale must be 1, 2, 3 or 4.");
    const QImage image = GridImage(grid, scale);
    if (image.isNull()) {
        const QSize size = grid.ClientArea->size() * scale;
        return QStringLiteral("A picture of %1 x %2 pixels is too large to write.").arg(size.width()).arg(size.height());
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return QStringLiteral("Error writing file %1: %2").arg(fileName, writer.errorString());
    return SaveBytes(fileName, bytes);
}

QString WriteGridPdf(const TGrid& grid, const QString& fileName)
{
    const QSize size = grid.ClientArea->size();
    if (size.isEmpty())
        return QStringLiteral("The window has no area to write.");
    // One device pixel per screen pixel: sizes, pens and fonts as on screen, on a page that
    // fits the grid exactly.
    const int dpi = ScreenDpi(*grid.ClientArea);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Zintra"));
        writer.setTitle(grid.Title);
        writer.setResolution(dpi);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(size.width() * 72.0 / dpi, size.height() * 72.0 / dpi),
                                                   QPageSize::Point, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QPainter painter;
        if (!painter.begin(&writer))
            return QStringLiteral("Error writing file %1: the PDF could not be started").arg(fileName);
        PaintGrid(painter, grid);
        painter.end();
    }
    buffer.close();
    return SaveBytes(fileName, bytes);
}

QImage PanelImage(TChart& chart, int scale)
{
    const QSize size = chart.size() * scale;
    if (!ValidScale(scale) || size.isEmpty() || qint64(size.width()) * size.height() * 4 > kMaxImageBytes)
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    SetScreenResolution(image, chart);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    // The read-out box is looked up by object name in the chart's window; when none is found the
    // null pointer matches no child, so nothing is skipped.
    PaintPanel(painter, chart, chart.window() ? chart.window()->findChild<QWidget*>(QStringLiteral("Rectangle1")) : nullptr);
    painter.end();
    return image;
}

QByteArray PanelSvg(TChart& chart)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(chart.size());
    // The view box equals the size, so one SVG unit is one screen pixel. These settings must
    // precede painter.begin.
    generator.setViewBox(QRect(QPoint(0, 0), chart.size()));
    generator.setResolution(ScreenDpi(chart));
    generator.setTitle(chart.Title().Text.value(0));
    generator.setDescription(QStringLiteral("Generator: Zintra"));
    QPainter painter;
    if (!painter.begin(&generator))
        return {};
    PaintPanel(painter, chart, chart.window() ? chart.window()->findChild<QWidget*>(QStringLiteral("Rectangle1")) : nullptr);
    // The generator writes the document to the buffer when painting ends, so bytes is complete
    // only after this call.
    painter.end();
    return bytes;
}

std::unique_ptr<QMimeData> PanelMimeData(TChart& chart)
{
    auto data = std::make_unique<QMimeData>();
    // Both forms are rendered now, so later changes to the chart do not alter what was copied.
    data->setImageData(PanelImage(chart, kDefaultScale));
    data->setData(QStringLiteral("image/svg+xml"), PanelSvg(chart));
    return data;
}

}  // namespace picture
