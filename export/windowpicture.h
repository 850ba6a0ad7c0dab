#pragma once
// The window's grid of panels as a picture for reports: a PNG at a whole multiple of the client
// area's size, a PDF of vector graphics on one page the size of the grid, and one panel for the
// clipboard as an image and as SVG. Everything is drawn by the chart layer's own Draw, the one
// the screen uses, into a painter scaled to the target, so lines, text and grid are rasterised
// (or written as vectors) at the target's resolution rather than scaled up from a screen image.
// The panels' buttons and the read-out box are left out; other widgets shown on a panel come
// out as they are drawn.
//
// The panels are drawn in their screen geometry (a scaled painter, not a larger layout), so
// whatever a paint records (ticks, pixel ranges) equals what the next screen paint records.
//
// Cost: one paint of every panel per picture (bounded by pixels, not points) plus the encoding;
// a PNG holds width x height x scale^2 x 4 bytes while it is encoded. At a scale above 1 the
// series' pens are wider than a device pixel, which Qt strokes as filled outlines: a panel of a
// dense series (a million points) then takes about 0.1 s at 2 x (bench/bench_picture.cpp).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <memory>

class QMimeData;
class QPainter;
class QWidget;
class TChart;

namespace picture {

// What a picture of the window shows: the client area with the panels on it, in grid order,
// without the read-out box; the title goes into a PDF's properties.
struct TGrid {
    QWidget* ClientArea{};
    const QVector<TChart*>* Panels{};
    const QWidget* ReadoutBox{};
    QString Title;
};

inline constexpr int kDefaultScale = 2;
inline constexpr int kMaxScale = 4;
inline bool ValidScale(int scale) { return scale >= 1 && scale <= kMaxScale; }

// The client area's background and every shown panel at its place, in client coordinates.
void PaintGrid(QPainter& painter, const TGrid& grid);

// The grid at scale x the client area's size; a null image when it would be too large to hold.
QImage GridImage(const TGrid& grid, int scale);
// Write the grid to fileName; an empty string when written, else the message for the user.
QString WriteGridPng(const TGrid& grid, const QString& fileName, int scale);
QString WriteGridPdf(const TGrid& grid, const QString& fileName);

// One panel as shown, at scale x its size, and as an SVG document of the same drawing.
QImage PanelImage(TChart& chart, int scale);
QByteArray PanelSvg(TChart& chart);
// Both, for the clipboard: an image (at kDefaultScale) and image/svg+xml.
std::unique_ptr<QMimeData> PanelMimeData(TChart& chart);

}  // namespace picture
