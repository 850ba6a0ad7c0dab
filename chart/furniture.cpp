// The furniture of a paint: what lies under the series (background, grid, frame, ticks) and
// over them (labels, titles, the legend), drawn straight or, on the screen, copied from one
// image of it while its key is unchanged.
#include "chart/chartimpl.h"
#include "chart/chartmarkers.h"
#include "chart/chartpainter.h"
#include "chart/fastlineseries.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using namespace ChartLayout;

bool TChartPainter::FurnitureCacheable() const
{
    // The screen only (other devices get every call: an SVG or PDF keeps its text), drawn
    // unscaled onto a raster device over an opaque background, so the image blends nowhere.
    const QPaintEngine* engine = m_target.paintEngine();
    // The frame's address tells a screen paint from the others. An inactive painter has no engine,
    // so that is tested before the engine's type is read.
    return &m_frame == &m_impl.Screen && engine && engine->type() == QPaintEngine::Raster &&
           m_target.worldTransform().isIdentity() && m_impl.Background.alpha() == 255;
}

// Here `horizontal` describes the axis, not the lines: the bottom axis gets vertical grid lines.
// Minor lines come first, so the major ones lie on top where they cross.
void TChartPainter::DrawGrid(const TChartAxis& axis, const TAxisLabels& labels, bool horizontal)
{
    const TScaleMap map = axis.Map();
    auto lineAt = [&](double pixel) {
        if (horizontal)
            m_painter->drawLine(QLineF(pixel, m_plot.top(), pixel, m_plot.bottom()));
        else
            m_painter->drawLine(QLineF(m_plot.left(), pixel, m_plot.right(), pixel));
    };
    // The limits keep out a zero, negative, NaN or infinite step, none of which gives usable line
    // positions.
    if (axis.MinorGrid.Visible && labels.Step > 0.0 && labels.Step < DBL_MAX) {
        m_painter->setPen(QPen(axis.MinorGrid.Color, axis.MinorGrid.Width, Qt::DotLine));
        // Minor lines halve each interval, one before the first tick and after the last.
        const double lowEdge = horizontal ? m_plot.left() : m_plot.top();
        const double highEdge = horizontal ? m_plot.right() : m_plot.bottom();
        // Ticks at 0, 10 and 20 with a step of 10 give lines at -5, 5, 15 and 25. Without ticks
        // the loop body never runs, so Values[0] is not read.
        for (size_t i = 0; i <= labels.Values.size() && !labels.Values.empty(); ++i) {
            const double pixel = map.Transform(labels.Values[0] + (static_cast<double>(i) - 0.5) * labels.Step);
            // Strict on both sides, so a line on the plot's edge is left to the frame.
            if (pixel > lowEdge && pixel < highEdge)
                lineAt(pixel);
        }
    }
    if (axis.Grid.Visible) {
        m_painter->setPen(QPen(axis.Grid.Color, axis.Grid.Width, Qt::DotLine));
        // The same pixels serve the tick marks in DrawUnder, so each line meets its mark exactly.
        for (int pixel : labels.Pixels)
            lineAt(pixel);
    }
}

void TChartPainter::DrawLegend(const QRectF& box, const std::vector<TFastLineSeries*>& entries, bool boxAndTitles,
                               bool samples)
{
    // The legend keeps its own colours in every scheme: a white box with a dark frame. The
    // samples (the series' colours and pens) never touch the box's frame or the titles, so the
    // two parts may be drawn apart.
    if (boxAndTitles) {
        m_painter->fillRect(box, Qt::white);
        m_painter->setPen(QPen(Qt::black, 1));
        m_painter->drawRect(box);
    }
    // Measured on the target device even while m_painter draws into the cached image, so the rows
    // fall at the same heights when the samples are drawn apart from the texts.
    const QFontMetricsF metrics(FontFor(m_impl.Legend.Font), m_target.device());
    const double row = metrics.height();
    if (boxAndTitles)
        m_painter->setFont(FontFor(m_impl.Legend.Font));
    for (size_t i = 0; i < entries.size(); ++i) {
        const double y = box.top() + LegendPad + i * row;
        const TFastLineSeries* s = entries[i];
        if (samples) {
            // At least 2 wide, so the colour of a thin trace can still be told; a pen of 5 shows
            // as 5.
            m_painter->setPen(QPen(s->SeriesColor(), std::max(2, s->LinePenWidth()), s->LinePenStyle()));
            m_painter->drawLine(
                QLineF(box.left() + LegendPad, y + row / 2.0, box.left() + LegendPad + LegendSample, y + row / 2.0));
        }
        if (boxAndTitles) {
            m_painter->setPen(m_impl.Legend.Font.Color);
            // The rectangle starts to the right of the sample but is as wide as the whole box, so
            // it reaches past the box's right edge and leaves the text that much room.
            m_painter->drawText(QRectF(box.left() + LegendPad + LegendSample + Gap, y, box.width(), row),
                                Qt::AlignLeft | Qt::AlignVCenter, m_chart.LegendText(s));
        }
    }
}

void TChartPainter::DrawUnder()
{
    const bool axes = m_input.Axes;
    const TChartAxis& left = m_impl.Left;
    const TChartAxis& bottom = m_impl.Bottom;
    const double top = m_plot.top(), bottomPixel = m_plot.bottom();
    const double leftPixel = m_plot.left(), rightPixel = m_plot.right();
    // Must come first and cover all of m_rect: the cached image starts with undefined pixels, and
    // this fill gives them their values. Without axes it is all that is drawn here.
    m_painter->fillRect(m_rect, m_impl.Background);
    if (axes) {
        // Only the bottom and left axes have grid lines and minor ticks; the right and extra axes
        // get an edge and major ticks.
        DrawGrid(bottom, m_bottomLabels, true);
        DrawGrid(left, m_leftLabels, false);
        DrawMinorTicks(bottom, m_bottomLabels, true);
        DrawMinorTicks(left, m_leftLabels, false);
    }

    // Frame edges: each axis draws its own side.
    if (axes) {
        const struct {
            const TChartAxis* Axis;
            QLineF Edge;
        } edges[] = {{&left, QLineF(leftPixel, top, leftPixel, bottomPixel)},
                     {&bottom, QLineF(leftPixel, bottomPixel, rightPixel, bottomPixel)},
                     {&m_impl.Right, QLineF(rightPixel, top, rightPixel, bottomPixel)},
                     {&m_impl.Top, QLineF(leftPixel, top, rightPixel, top)}};
        // Drawn after the grid, so the edges cover the ends of the grid lines.
        for (const auto& e : edges) {
            if (!e.Axis->Axis.Visible)
                continue;
            m_painter->setPen(QPen(e.Axis->Axis.Color, e.Axis->Axis.Width));
            m_painter->drawLine(e.Edge);
        }
        // The ticks take the axis colour but not its visibility: hiding an axis line leaves its
        // marks in place. They point out of the plot, down for the bottom axis and to the left for
        // the left one.
        m_painter->setPen(QPen(bottom.Axis.Color, 1));
        for (int x : m_bottomLabels.Pixels)
            m_painter->drawLine(QLineF(x, bottomPixel, x, bottomPixel + TickLength));
        m_painter->setPen(QPen(left.Axis.Color, 1));
        for (int y : m_leftLabels.Pixels)
            m_painter->drawLine(QLineF(leftPixel - TickLength, y, leftPixel, y));
        if (!m_rightLabels.Pixels.empty()) {
            m_painter->setPen(QPen(m_impl.Right.Axis.Color, 1));
            for (int y : m_rightLabels.Pixels)
                m_painter->drawLine(QLineF(rightPixel, y, rightPixel + TickLength, y));
        }
        for (const TExtraLabels& e : m_extra) {
            // An entry's place in m_extra need not be the axis' number, so the axis is looked up
            // by e.Index.
            const TChartAxis& axis = *m_impl.Extra[static_cast<size_t>(e.Index)].Axis;
            if (axis.Axis.Visible) {
                m_painter->setPen(QPen(axis.Axis.Color, axis.Axis.Width));
                m_painter->drawLine(QLineF(e.Spine, top, e.Spine, bottomPixel));
            }
            m_painter->setPen(QPen(axis.Axis.Color, 1));
            for (int y : e.Labels.Pixels)
                m_painter->drawLine(QLineF(e.Spine - TickLength, y, e.Spine, y));
        }
    }
}

// Each item passes its box to Over before it is drawn. DrawCachedFurniture checks the collected
// boxes against the series' area, so an item added here without that call could end up beneath the
// lines. With legendSamples false the series' colours and pens are left out.
void TChartPainter::DrawOver(bool legendSamples)
{
    const TChartAxis& left = m_impl.Left;
    const TChartAxis& bottom = m_impl.Bottom;
    const TChartTitle& title = m_impl.Title;
    const QRectF& outer = m_layout.Outer;
    const double bottomPixel = m_plot.bottom();
    const double labelHeight = m_input.LabelHeight;
    if (m_input.Axes) {
        const TTextShape none;
        const QFontMetricsF bottomMetrics(FontFor(bottom.LabelsFont), m_target.device());
        std::vector<double> widths;
        widths.reserve(m_bottomLabels.Texts.size());
        for (const QString& text : m_bottomLabels.Texts)
            widths.push_back(Width(bottomMetrics, FontFor(bottom.LabelsFont), text) + 2.0);
        // The clip ends at the picture's right edge: a label there would be cut, so it moves in.
        const std::vector<QRectF> boxes =
            BottomLabelBoxes(m_bottomLabels.Pixels, widths, bottomPixel + TickLength, labelHeight,
                             m_rect.x() + m_rect.width(), bottomMetrics.averageCharWidth());
        for (size_t i = 0; i < m_bottomLabels.Texts.size(); ++i) {
            // A null box means the label got no place in the row; it is skipped, and the others
            // keep their boxes.
            if (boxes[i].isNull())
                continue;
            Over(boxes[i]);
            DrawText(boxes[i], Qt::AlignCenter, m_bottomLabels.Texts[i], bottom.LabelsFont, none);
        }
        const double leftLabelHeight = QFontMetricsF(FontFor(left.LabelsFont), m_target.device()).height();
        for (size_t i = 0; i < m_leftLabels.Texts.size(); ++i) {
            // The box ends one tick length and one gap to the left of m_plotLeft, and right
            // alignment puts the text against that end. It is centred on its tick: a tick at 100
            // with a height of 14 starts at 93.
            const QRectF box(m_plotLeft - TickLength - Gap - m_leftLabelWidth - 2.0,
                             m_leftLabels.Pixels[i] - leftLabelHeight / 2.0, m_leftLabelWidth + 2.0, leftLabelHeight);
            Over(box);
            DrawText(box, Qt::AlignRight | Qt::AlignVCenter, m_leftLabels.Texts[i], left.LabelsFont, none);
        }
        const TChartAxis& right = m_impl.Right;
        const double rightLabelHeight = QFontMetricsF(FontFor(right.LabelsFont), m_target.device()).height();
        for (size_t i = 0; i < m_rightLabels.Texts.size(); ++i) {
            const QRectF box(m_plot.right() + TickLength + Gap, m_rightLabels.Pixels[i] - rightLabelHeight / 2.0,
                             m_rightLabelWidth + 2.0, rightLabelHeight);
            Over(box);
            DrawText(box, Qt::AlignLeft | Qt::AlignVCenter, m_rightLabels.Texts[i], right.LabelsFont, none);
        }
        for (const TExtraLabels& e : m_extra) {
            const TChartAxis& axis = *m_impl.Extra[static_cast<size_t>(e.Index)].Axis;
            const double height = QFontMetricsF(FontFor(axis.LabelsFont), m_target.device()).height();
            for (size_t i = 0; i < e.Labels.Texts.size(); ++i) {
                // Placed like the left labels, but measured from this axis' own line at e.Spine.
                const QRectF box(e.Spine - TickLength - Gap - e.Width - 2.0, e.Labels.Pixels[i] - height / 2.0,
                                 e.Width + 2.0, height);
                Over(box);
                DrawText(box, Qt::AlignRight | Qt::AlignVCenter, e.Labels.Texts[i], axis.LabelsFont, none);
            }
        }
        if (m_input.BottomTitle) {
            const QFontMetricsF metrics(FontFor(bottom.Title.Font), m_target.device());
            // The extra 4 leave 2 on each side of the centred caption.
            const double width = metrics.horizontalAdvance(bottom.Title.Caption) + 4.0;
            const QRectF box(m_plot.center().x() - width / 2.0, bottomPixel + TickLength + labelHeight, width,
                             m_input.BottomTitleHeight);
            Over(box);
            DrawText(box, Qt::AlignCenter, bottom.Title.Caption, bottom.Title.Font, bottom.Title.Shape);
        }
        if (m_input.LeftTitle) {
            const double leftTitleWidth = m_input.LeftTitleWidth;
            const QFontMetricsF metrics(FontFor(left.Title.Font), m_target.device());
            const double width = metrics.horizontalAdvance(left.Title.Caption) + 4.0;
            // Given in chart coordinates, before the painter is turned, because it is compared
            // with the series' area in those. Turned text is as high as the caption is long, hence
            // `width` as the height.
            Over(QRectF(outer.left(), m_plot.center().y() - width / 2.0, leftTitleWidth, width));
            m_painter->save();
            // With the origin at the middle of the title strip, turning by -90 degrees makes the
            // text read upwards. The rectangle below is centred on that origin, with the sides of
            // the strip exchanged.
            m_painter->translate(outer.left() + leftTitleWidth / 2.0, m_plot.center().y());
            m_painter->rotate(-90.0);
            DrawText(QRectF(-width / 2.0, -leftTitleWidth / 2.0, width, leftTitleWidth), Qt::AlignCenter,
                     left.Title.Caption, left.Title.Font, left.Title.Shape);
            m_painter->restore();
        }
    }

    // Outside the test for axes: the title and the legend also appear on a chart drawn without
    // them.
    if (!m_titleLines.isEmpty()) {
        const QRectF& titleBox = m_layout.TitleBox;
        const double lineHeight = m_input.TitleLineHeight;
        const QFontMetricsF titleMetrics(FontFor(title.Font), m_target.device());
        for (qsizetype i = 0; i < m_titleLines.size(); ++i) {
            const double width = titleMetrics.horizontalAdvance(m_titleLines[i]) + 4.0;
            const QRectF box(titleBox.center().x() - width / 2.0, titleBox.top() + i * lineHeight, width, lineHeight);
            Over(box);
            DrawText(box, Qt::AlignCenter, m_titleLines[i], title.Font, title.Shape);
        }
    }

    if (!m_entries.empty()) {
        Over(m_layout.LegendBox);
        DrawLegend(m_layout.LegendBox, m_entries, true, legendSamples);
    }
}

// Writes out what DrawUnder and DrawOver(false) draw from, so equal bytes stand for an equal
// picture. Whatever those two come to depend on must be added here as well, or an outdated image
// would be copied. Series colours and pens are left out on purpose, since the samples are not in
// the image.
QByteArray TChartPainter::FurnitureKey() const
{
    const TChartAxis& left = m_impl.Left;
    const TChartAxis& bottom = m_impl.Bottom;
    const TChartTitle& title = m_impl.Title;
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    const QPaintDevice& device = *m_target.device();
    // The pixel ratio and resolution are included because a window moved to another screen can
    // need a sharper image or other text sizes without any change to the chart.
    out << m_rect << device.devicePixelRatioF() << device.logicalDpiX() << device.logicalDpiY() << m_impl.Background
        << m_baseFont << m_input.Axes << m_plot << m_plotLeft << m_leftLabelWidth << m_input.LabelHeight
        << m_layout.Outer << m_layout.TitleBox << m_input.BottomTitleHeight << m_input.LeftTitleWidth
        << m_layout.LegendBox;
    auto font = [&](const TChartFont& f) { out << f.Color << f.Bold; };
    auto pen = [&](const TChartPen& p) { out << p.Color << p.Width << p.Visible; };
    const TChartAxis* const all[] = {&left, &bottom, &m_impl.Right, &m_impl.Top};
    for (const TChartAxis* axis : all) {
        pen(axis->Axis);
        pen(axis->Grid);
        pen(axis->MinorGrid);
        font(axis->LabelsFont);
        font(axis->Title.Font);
        out << axis->Title.Caption << axis->Title.Visible << axis->Title.Shape.Color << axis->Title.Shape.Transparent;
    }
    for (const TExtraLabels& e : m_extra) {
        const TChartAxis& axis = *m_impl.Extra[static_cast<size_t>(e.Index)].Axis;
        pen(axis.Axis);
        font(axis.LabelsFont);
        // The number of labels goes ahead of them, so that lists of different lengths cannot run
        // together into the same bytes.
        out << e.Index << e.Spine << e.Width << static_cast<quint64>(e.Labels.Texts.size());
        for (size_t i = 0; i < e.Labels.Texts.size(); ++i)
            out << e.Labels.Texts[i] << e.Labels.Pixels[i];
    }
    // Pixels rather than values: a view moved by less than a pixel keeps its furniture.
    for (const TChartAxis* axis : {&left, &bottom, static_cast<const TChartAxis*>(&m_impl.Right)}) {
        const TAxisLabels& labels = axis == &left ? m_leftLabels : axis == &bottom ? m_bottomLabels : m_rightLabels;
        const TScaleMap map = axis->Map();
        out << static_cast<quint64>(labels.Texts.size());
        for (size_t i = 0; i < labels.Texts.size(); ++i)
            out << labels.Texts[i] << labels.Pixels[i];
        // The same condition and formula as in DrawGrid, and they must stay alike. The positions
        // go in unrounded, as DrawGrid uses them, so with minor grid lines shown even a move of
        // less than a pixel makes a new key.
        if (axis->MinorGrid.Visible && labels.Step > 0.0 && labels.Step < DBL_MAX && !labels.Values.empty())
            for (size_t i = 0; i <= labels.Values.size(); ++i)
                out << map.Transform(labels.Values[0] + (static_cast<double>(i) - 0.5) * labels.Step);
        // Rounded to whole pixels, so a smaller shift of the minor ticks leaves the key alone.
        for (double v : labels.Minor)
            out << RoundPixel(map.Transform(v));
    }
    out << m_titleLines;
    font(title.Font);
    out << title.Shape.Color << title.Shape.Transparent;
    font(m_impl.Legend.Font);
    // The texts go in list order, so reordering the entries changes the key too. Nothing follows
    // them, so they need no count.
    for (const TFastLineSeries* s : m_entries)
        out << m_chart.LegendText(s);
    return key;
}

// Returns true when the furniture is on the target, apart from the legend samples, which still
// have to be drawn. On false nothing was painted on the target, and the furniture has to be drawn
// straight. The first paint with a given key only stores it, the second builds the image, and
// later ones just copy it.
bool TChartPainter::DrawCachedFurniture()
{
    if (!FurnitureCacheable())
        return false;
    // Where the series may draw (their clip, grown by the widest pen) and the boxes of what is
    // drawn over them: the furniture may be drawn in one go only when the two never meet.
    int widestPen = 1;
    for (const TFastLineSeries* s : m_impl.Series.Slots())
        if (s)
            widestPen = std::max(widestPen, s->LinePenWidth());
    // A widest pen of 3 grows the plot by 4 at the left and top and by 5 at the right and bottom.
    const QRectF seriesArea = m_plot.adjusted(-widestPen - 1, -widestPen - 1, widestPen + 2, widestPen + 2);
    QByteArray key = FurnitureKey();
    TChart::Impl::TFurniture& cache = m_impl.Furniture;
    if (cache.Key != key) {
        // New furniture (a zoom, a pan, a resize): drawn straight; only a second paint of
        // the same furniture pays for the image, so moving views cost no extra copy.
        cache.Key = std::move(key);
        // The old image and its boxes stay in memory but are not used, since Built is tested
        // before either is read.
        cache.Built = false;
    } else if (!cache.Built) {
        const double ratio = m_target.device()->devicePixelRatioF();
        // The format of the image painted into (the backing store's), so drawing the cache
        // is a copy.
        QImage::Format format = QImage::Format_ARGB32_Premultiplied;
        // The device type is tested first, because the cast below is only valid for a QImage.
        // Formats other than RGB32 keep the premultiplied default.
        if (const QPaintDevice* device = m_target.paintEngine()->paintDevice();
            device && device->devType() == QInternal::Image) {
            const QImage::Format target = static_cast<const QImage*>(device)->format();
            if (target == QImage::Format_RGB32)
                format = target;
        }
        // Sized in device pixels: a chart of 400 by 300 at a ratio of 1.5 needs 600 by 450.
        // Setting the ratio on the image then lets the drawing code go on using logical
        // coordinates.
        cache.Image = QImage((QSizeF(m_rect.size()) * ratio).toSize(), format);
        cache.Image.setDevicePixelRatio(ratio);
        // Dots per inch become dots per metre: 96 / 0.0254 is 3779.5, rounded to 3780. With the
        // target's resolution, fonts given in points come out the same size in the image.
        const int dpmX = static_cast<int>(std::lround(m_target.device()->logicalDpiX() / 0.0254));
        const int dpmY = static_cast<int>(std::lround(m_target.device()->logicalDpiY() / 0.0254));
        cache.Image.setDotsPerMeterX(dpmX);
        cache.Image.setDotsPerMeterY(dpmY);
        QPainter image(&cache.Image);
        // Moves the chart's top left corner to the image's origin. The clip is set afterwards, so
        // it too is in chart coordinates.
        image.translate(-m_rect.topLeft());
        image.setClipRect(m_rect);
        image.setRenderHint(QPainter::Antialiasing, false);
        image.setRenderHint(QPainter::TextAntialiasing, true);
        // DrawUnder and DrawOver paint through m_painter, so it is pointed at the image for these
        // two calls. It must go back to m_target before `image` goes out of scope, or later
        // drawing would use a dead painter.
        m_painter = &image;
        DrawUnder();
        // No samples: their colours and pens are not in the key, so a recoloured series would keep
        // its old sample in the image.
        DrawOver(false);
        m_painter = &m_target;
        image.end();
        cache.Built = true;
        // The boxes are kept with the image, since later paints copy it without running DrawOver.
        // Clearing the list keeps them from being counted again if this paint goes on to draw
        // straight.
        cache.OverBoxes = std::move(m_overBoxes);
        m_overBoxes.clear();
    }
    // Tested on every paint, not just when the image is built: a wider pen enlarges the series'
    // area without changing the key. If a box meets that area, the image stays but is not used,
    // because that item has to be drawn after the lines.
    const bool cached = cache.Built && std::none_of(cache.OverBoxes.begin(), cache.OverBoxes.end(),
                                                    [&](const QRectF& box) { return seriesArea.intersects(box); });
    if (cached) {
        // Opaque and covering the chart: a copy, not a blend.
        m_target.save();
        m_target.setCompositionMode(QPainter::CompositionMode_Source);
        m_target.drawImage(m_rect.topLeft(), cache.Image);
        m_target.restore();
    }
    return cached;
}
