// The series' part of a paint: the plan (what each series reduces, in pieces split at pixel
// column edges), the pipeline that reduces the pieces on the pool's threads while the calling
// thread draws each series as soon as its pieces are done, and the layers that draw groups of
// series on the helper threads meanwhile.
#include "chart/chartimpl.h"
#include "chart/chartpainter.h"
#include "columns/columnsummaries.h"
#include "chart/decimate.h"
#include "chart/fastlineseries.h"
#include "chart/parallel.h"
#include "columns/pyramid.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace {

// How far beyond the plot a segment is kept before clipping: enough that clipping never
// shows, small enough that the rasteriser gets modest coordinates.
constexpr double ClipSlack = 8.0;
using ColumnSummaries::PyramidFrom;
// Below these a series is reduced in one piece: starting a piece costs more than it saves.
constexpr double PyramidColumnsPerPiece = 128.0;
// Qt draws about 8 vertices of a dense line a microsecond; drawing in layers on several threads
// costs about half a millisecond of clearing and laying them over one another, so it pays from
// this many vertices on.
constexpr double LayersFromVertices = 16000.0;
constexpr int MaxLayers = 3;
// Past that many vertices each further layer takes about this many more off the calling
// thread's share (some 12 ms of drawing), up to the most kept images are worth.
constexpr double VerticesPerExtraLayer = 100000.0;
constexpr int MostLayers = 13;
std::atomic<bool> LayersAllowed{true};
constexpr double PointsPerPiece = 200000.0;

TReductionKey KeyOf(const TFastLineSeries& s, const TScaleMap& x, const TScaleMap& y, const QRectF& plot)
{
    return TReductionKey{s.DataVersion(), s.Count(), x.S1(), x.S2(), x.P1(), x.P2(),
                         y.S1(), y.S2(), y.P1(), y.P2(), plot.left(), plot.right(), x.Logarithmic(), y.Logarithmic()};
}

// The squares of TFastLineSeries::SampleMarkers. Ascending X: the samples in view are found by
// binary search and counted before any is drawn, so a dense view costs two searches. Otherwise
// every sample is looked at, and only a series short enough to be drawn whole is.
void DrawSampleMarkers(QPainter& painter, const TFastLineSeries& s, const TScaleMap& xMap, const TScaleMap& yMap,
                       const QRectF& plot)
{
    const double* xs = s.XValues().Data();
    const double* ys = s.YValues().Data();
    const int count = s.Count();
    if (!xs || !ys || count <= 0)
        return;
    const double most = std::max(1.0, plot.width() / 2.0);
    int begin = 0, end = count;
    if (s.XValues().Ascending()) {
        const double low = std::min(xMap.S1(), xMap.S2());
        const double high = std::max(xMap.S1(), xMap.S2());
        begin = static_cast<int>(std::lower_bound(xs, xs + count, low) - xs);
        end = static_cast<int>(std::upper_bound(xs, xs + count, high) - xs);
        if (end - begin > most)
            return;
    } else if (count > most) {
        return;
    }
    const double half = 2.0 + s.LinePenWidth() / 2.0;
    QPen pen(s.SeriesColor(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int k = begin; k < end; ++k) {
        const double px = xMap.Transform(xs[k]);
        const double py = yMap.Transform(ys[k]);
        if (!std::isfinite(px) || !std::isfinite(py) || !plot.adjusted(-half, -half, half, half).contains(px, py))
            continue;
        painter.drawRect(QRectF(px - half, py - half, 2 * half, 2 * half));
    }
    painter.restore();
}

}  // namespace

void TChartPainter::DrawSeries()
{
    const TScaleMap xMap = m_impl.Bottom.Map();
    const TScaleMap leftMap = m_impl.Left.Map();
    const TScaleMap rightMap = m_impl.Right.Map();
    std::vector<TScaleMap> extraMaps;
    extraMaps.reserve(m_impl.Extra.size());
    for (const TChart::Impl::TExtraAxis& e : m_impl.Extra)
        extraMaps.push_back(e.Axis->Map());
    auto yMapOf = [&](const TFastLineSeries& s) -> const TScaleMap& {
        if (s.ExtraAxis() >= 0 && s.ExtraAxis() < static_cast<int>(extraMaps.size()))
            return extraMaps[static_cast<size_t>(s.ExtraAxis())];
        return s.OnRightAxis() ? rightMap : leftMap;
    };
    const QRectF clip = m_plot.adjusted(-ClipSlack, -ClipSlack, ClipSlack, ClipSlack);
    const std::vector<TFastLineSeries*>& seriesSlots = m_impl.Series.Slots();
    if (!m_impl.RunGroups.empty())
        DrawRunGroups(xMap, leftMap);  // runs stand on the left axis
    m_frame.Series.resize(seriesSlots.size());
    // First what each series draws: kept polylines where nothing changed, and the pieces to
    // reduce, which run in parallel.
    std::vector<const TReducedLine*> lines(seriesSlots.size(), nullptr);
    std::vector<TPiece> pieces;
    std::vector<int> ends(seriesSlots.size());  // each slot's pieces end here
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot) {
        TFastLineSeries* s = seriesSlots[slot];
        TDrawnSeries& drawn = m_frame.Series[slot];
        if (!s) {
            drawn.Series = nullptr;
            drawn.Key = TReductionKey{};
            drawn.Line.Clear();
            drawn.Columns.Reset();
        } else {
            const TScaleMap& yMap = yMapOf(*s);
            const TReductionKey key = KeyOf(*s, xMap, yMap, m_plot);
            drawn.RightAxis = s->OnRightAxis();
            drawn.ExtraAxis = s->ExtraAxis();
            lines[slot] = &drawn.Line;
            if (m_reuse && slot < m_reuse->Series.size() && m_reuse->Series[slot].Series == s &&
                m_reuse->Series[slot].Key == key && m_reuse->Series[slot].Kept) {
                // Drawn into another device with the screen's view: nothing to reduce.
                lines[slot] = &m_reuse->Series[slot].Line;
            } else if (drawn.Series != s || !(drawn.Key == key) || !drawn.Kept) {
                drawn.Series = s;
                drawn.Key = key;
                drawn.Columns.Reset();
                PlanReduction(*s, slot, xMap, yMap, pieces);
            }
        }
        ends[slot] = static_cast<int>(pieces.size());
    }
    std::vector<TReducedLine>& parts = m_impl.PieceLines;
    if (parts.size() < pieces.size())
        parts.resize(pieces.size());
    // Logarithmic axes: the reduction works on log10 of the values, through the linear maps.
    const TScaleMap xLinear = xMap.Linear();
    const TScaleMap leftLinear = leftMap.Linear();
    const TScaleMap rightLinear = rightMap.Linear();
    const double left = m_plot.left(), right = m_plot.right();
    auto reduce = [&](int i) {
        const TPiece& p = pieces[static_cast<size_t>(i)];
        // A series in one piece reduces straight into its frame entry.
        TReducedLine& out = p.Whole ? m_frame.Series[p.Slot].Line : parts[static_cast<size_t>(i)];
        // Extra axes are linear: their maps serve as they are.
        const TFastLineSeries& ps = *seriesSlots[p.Slot];
        const TScaleMap& yLinear = ps.ExtraAxis() >= 0 ? yMapOf(ps) : ps.OnRightAxis() ? rightLinear : leftLinear;
        TColumnReducer::Reduce(p.Xs, p.Ys, p.Begin, p.End, xLinear, yLinear, left, right, p.Skip, p.Ascending, out,
                               p.Pyramid);
    };
    // A series reduced in pieces is put together by whoever draws it first.
    auto assemble = [&](size_t slot) {
        TDrawnSeries& drawn = m_frame.Series[slot];
        const int from = slot == 0 ? 0 : ends[slot - 1];
        if (ends[slot] - from > 1) {
            drawn.Line.Clear();
            for (int i = from; i < ends[slot]; ++i)
                drawn.Line.AppendLine(parts[static_cast<size_t>(i)]);
            drawn.Line.Finish();
        }
    };
    auto drawInto = [&](QPainter& painter, size_t slot, int& clipWidth, std::vector<QPointF>& scratch) {
        const TFastLineSeries* s = seriesSlots[slot];
        // The plot grown by the pen's width: a line on the frame is drawn whole, one beyond it not.
        if (const int grow = s->LinePenWidth(); grow != clipWidth) {
            clipWidth = grow;
            painter.setClipRect(m_plot.adjusted(-grow, -grow, grow + 1, grow + 1));
        }
        QPen pen(s->SeriesColor(), s->LinePenWidth(), s->LinePenStyle());
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // A dash pattern starts again with every segment: a dashed line stays one polyline.
        const bool asSegments = pen.style() == Qt::SolidLine && TReducedLine::StrokesWide(painter);
        lines[slot]->Draw(painter, clip, scratch, asSegments);
        if (s->SampleMarkers())
            DrawSampleMarkers(painter, *s, xMap, yMapOf(*s), m_plot);
        TDrawnSeries& drawn = m_frame.Series[slot];
        if (!drawn.Kept && drawn.Line.Size() > 0)
            drawn.Line = TReducedLine{};  // gives its memory back
    };
    if (double vertices = 0.0; DrawInLayers(seriesSlots, lines, pieces, ends, vertices)) {
        DrawLayers(pieces.size(), vertices, reduce, ends, assemble, drawInto);
    } else {
        // Qt draws the series in list order, each as soon as its pieces are reduced, while the
        // pool goes on with the later ones.
        int clipWidth = -1;
        ParallelPipeline(static_cast<int>(pieces.size()), reduce, ends, [&](int index) {
            const auto slot = static_cast<size_t>(index);
            if (!seriesSlots[slot])
                return;
            assemble(slot);
            drawInto(*m_painter, slot, clipWidth, m_impl.Scratch);
        });
    }
    DropUnusedLogColumns();
}

namespace {

// to = from where from is drawn (alpha not 0), pixel by pixel: the layers hold only opaque or
// untouched pixels.
void LayOver(const quint32* __restrict from, quint32* __restrict to, int count)
{
    for (int x = 0; x < count; ++x)
        to[x] = (from[x] & 0xff000000u) != 0 ? from[x] : to[x];
}

}  // namespace

void TChartPainter::SetLayersAllowed(bool allowed)
{
    LayersAllowed.store(allowed);
}

bool TChartPainter::DrawInLayers(const std::vector<TFastLineSeries*>& seriesSlots,
                                 const std::vector<const TReducedLine*>& lines, const std::vector<TPiece>& pieces,
                                 const std::vector<int>& ends, double& vertices) const
{
    // A layer's pixels are the series' own colours or untouched, so laying it over the
    // picture gives what drawing there directly gives: opaque solid pens, no antialiasing,
    // pixels of the device one to one.
    if (!LayersAllowed.load() || m_painter != &m_target || !m_target.paintEngine() || m_target.paintEngine()->type() != QPaintEngine::Raster ||
        !m_target.worldTransform().isIdentity() || m_target.testRenderHint(QPainter::Antialiasing) ||
        m_target.compositionMode() != QPainter::CompositionMode_SourceOver ||
        m_target.device()->devicePixelRatioF() != 1.0)
        return false;
    int drawn = 0;
    vertices = 0.0;
    const double most = 4.0 * (m_plot.width() + 1.0);  // a reduction's vertices at most
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot) {
        const TFastLineSeries* s = seriesSlots[slot];
        if (!s)
            continue;
        if (s->SeriesColor().alpha() != 255)
            return false;
        ++drawn;
        const int from = slot == 0 ? 0 : ends[slot - 1];
        if (from == ends[slot]) {
            vertices += lines[slot]->Size();
        } else {
            double points = 0.0;
            for (int i = from; i < ends[slot]; ++i)
                points += pieces[static_cast<size_t>(i)].End - pieces[static_cast<size_t>(i)].Begin;
            vertices += std::min(points, most);
        }
    }
    return drawn >= 2 && vertices >= LayersFromVertices && ParallelHelpers() >= 2;
}

void TChartPainter::DrawLayers(size_t pieceCount, double vertices, const std::function<void(int)>& reduce, const std::vector<int>& ends,
                               const std::function<void(size_t)>& assemble,
                               const std::function<void(QPainter&, size_t, int&, std::vector<QPointF>&)>& drawInto)
{
    const std::vector<TFastLineSeries*>& seriesSlots = m_impl.Series.Slots();
    // Consecutive series make a group each, of about equal numbers of series. The first group
    // is drawn here straight onto the picture as soon as its pieces are reduced; the others
    // are drawn meanwhile into layers of their own on the pool's threads, and the layers are
    // then laid over the picture in order, so a later series still covers an earlier one.
    std::vector<size_t> drawnSlots;
    for (size_t slot = 0; slot < seriesSlots.size(); ++slot)
        if (seriesSlots[slot])
            drawnSlots.push_back(slot);
    const double wanted = std::clamp(vertices / VerticesPerExtraLayer, double(MaxLayers), double(MostLayers)) + 1.0;
    const int groups = static_cast<int>(std::min<size_t>(
        {drawnSlots.size(), static_cast<size_t>(wanted), static_cast<size_t>(ParallelHelpers()) + 1}));
    std::vector<size_t> firstOf(static_cast<size_t>(groups) + 1);
    for (int g = 0; g <= groups; ++g)
        firstOf[static_cast<size_t>(g)] = drawnSlots.size() * static_cast<size_t>(g) / static_cast<size_t>(groups);
    auto piecesOf = [&](int g, int& from, int& to) {
        const size_t first = drawnSlots[firstOf[static_cast<size_t>(g)]];
        const size_t last = drawnSlots[firstOf[static_cast<size_t>(g) + 1] - 1];
        from = first == 0 ? 0 : ends[first - 1];
        to = ends[last];
    };
    // Every pixel a series can touch: the plot grown by the widest pen.
    int grow = 0;
    for (size_t slot : drawnSlots)
        grow = std::max(grow, seriesSlots[slot]->LinePenWidth());
    const QRect area = m_plot.toAlignedRect().adjusted(-grow, -grow, grow + 1, grow + 1).intersected(m_rect);
    // The calling thread's layers, kept between its paints (the lambdas below name this
    // reference, not the thread-local itself, which would be the running thread's).
    thread_local std::vector<QImage> kept;
    std::vector<QImage>& images = kept;
    const QSize size(m_rect.right() + 1, m_rect.bottom() + 1);
    if (images.size() < static_cast<size_t>(groups))
        images.resize(static_cast<size_t>(groups));
    for (int g = 1; g < groups; ++g) {
        QImage& image = images[static_cast<size_t>(g)];
        if (image.size() != size || image.format() != QImage::Format_ARGB32_Premultiplied)
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
    // The work in the order it is taken: the first group's pieces; then each later group's
    // pieces, with the drawing of the group before after them, so that a drawing seldom
    // waits for its pieces (-1 - g: the drawing of layer g).
    std::vector<int> items;
    std::vector<TCountdown> left(static_cast<size_t>(groups));
    std::vector<int> pieceGroup(pieceCount);
    int firstGroupItems = 0;
    for (int g = 0; g < groups; ++g) {
        int from = 0, to = 0;
        piecesOf(g, from, to);
        left[static_cast<size_t>(g)].Reset(to - from);
        for (int i = from; i < to; ++i) {
            items.push_back(i);
            pieceGroup[static_cast<size_t>(i)] = g;
        }
        if (g == 0)
            firstGroupItems = to;
        if (g >= 2)
            items.push_back(-1 - (g - 1));
    }
    if (groups >= 2)
        items.push_back(-1 - (groups - 1));
    auto run = [&](int k) {
        const int item = items[static_cast<size_t>(k)];
        if (item >= 0) {
            reduce(item);
            left[static_cast<size_t>(pieceGroup[static_cast<size_t>(item)])].Arrive();
            return;
        }
        const int g = -1 - item;
        left[static_cast<size_t>(g)].Wait();
        QImage& image = images[static_cast<size_t>(g)];
        for (int y = area.top(); y <= area.bottom(); ++y)
            std::fill_n(reinterpret_cast<quint32*>(image.scanLine(y)) + area.left(), area.width(), 0u);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        int clipWidth = -1;
        thread_local std::vector<QPointF> scratch;
        for (size_t k2 = firstOf[static_cast<size_t>(g)]; k2 < firstOf[static_cast<size_t>(g) + 1]; ++k2) {
            assemble(drawnSlots[k2]);
            drawInto(painter, drawnSlots[k2], clipWidth, scratch);
        }
    };
    int clipWidth = -1;
    ParallelPipeline(static_cast<int>(items.size()), run, {firstGroupItems, static_cast<int>(items.size())},
                     [&](int phase) {
                         if (phase != 0)
                             return;
                         for (size_t k = firstOf[0]; k < firstOf[1]; ++k) {
                             assemble(drawnSlots[k]);
                             drawInto(*m_painter, drawnSlots[k], clipWidth, m_impl.Scratch);
                         }
                     });
    if (groups >= 2) {
        // The later layers into the first of them, in bands of rows on the pool's threads.
        QImage& base = images[1];
        uchar* const baseBits = base.bits();  // detached here, once, not on the pool's threads
        const qsizetype stride = base.bytesPerLine();
        constexpr int Bands = 8;
        ParallelFor(Bands, [&](int band) {
            const int top = area.top() + area.height() * band / Bands;
            const int bottom = area.top() + area.height() * (band + 1) / Bands;
            for (int g = 2; g < groups; ++g) {
                const QImage& over = images[static_cast<size_t>(g)];
                for (int y = top; y < bottom; ++y)
                    LayOver(reinterpret_cast<const quint32*>(over.constScanLine(y)) + area.left(),
                            reinterpret_cast<quint32*>(baseBits + y * stride) + area.left(),
                            area.width());
            }
        });
        m_painter->setClipRect(area);
        m_painter->drawImage(area.topLeft(), base, area);
    }
    // As the direct drawing leaves it: clipped to the last series' plot.
    const int last = seriesSlots[drawnSlots.back()]->LinePenWidth();
    m_painter->setClipRect(m_plot.adjusted(-last, -last, last + 1, last + 1));
}

void TChartPainter::PlanReduction(TFastLineSeries& s, size_t slot, const TScaleMap& xMap, const TScaleMap& yMap,
                                  std::vector<TPiece>& pieces)
{
    const int n = s.Count();
    const double* xs = s.XValues().Data();
    const double* ys = s.YValues().Data();
    int begin = 0;
    int end = n;
    const bool ascending = s.XValues().Ascending();
    if (ascending && n > 2) {
        // Ascending X: the visible points by binary search, one more on each side so the
        // line enters and leaves the frame.
        begin = static_cast<int>(std::lower_bound(xs, xs + n, m_impl.Bottom.Minimum()) - xs) - 1;
        end = static_cast<int>(std::upper_bound(xs, xs + n, m_impl.Bottom.Maximum()) - xs) + 1;
        begin = std::max(begin, 0);
        end = std::min(end, n);
    }
    bool xFinite = s.XValues().AllFinite();
    bool skip = !(xFinite && s.YValues().AllFinite());
    const bool logarithmic = xMap.Logarithmic() || yMap.Logarithmic();
    if (logarithmic) {
        bool xOut = false;
        if (xMap.Logarithmic() && ascending) {
            // Ascending X: its values <= 0 come first; starting after them keeps the fast
            // reduction for ascending X.
            begin = std::max(begin, static_cast<int>(std::upper_bound(xs, xs + n, 0.0) - xs));
            end = std::max(end, begin);
            xs = AxisCoordinates(s.XValues(), xMap, xOut);
            xOut = false;
        } else {
            xs = AxisCoordinates(s.XValues(), xMap, xOut);
        }
        bool yOut = false;
        ys = AxisCoordinates(s.YValues(), yMap, yOut);
        skip = skip || xOut || yOut;
        xFinite = xFinite && !xOut;
    }
    // The pyramid of the Y column summarises its values, not their logarithms.
    // One per Y column, whichever series asks; null while a worker builds it, and then the
    // scan below draws the same vertices.
    const TMinMaxPyramid* pyramid = nullptr;
    if (ascending && n >= PyramidFrom && !yMap.Logarithmic()) {
        m_pyramids.push_back(ColumnSummaries::Pyramid(s.YValues().Buffer(), n, s.YValues().OwnsBuffer()));
        pyramid = m_pyramids.back().get();
    }
    // Pieces split at pixel column edges reduce to the same vertices as the whole. Through a
    // pyramid the cost follows columns, otherwise points.
    const int threads = std::min(16, ParallelHelpers() + 1);
    int split = 1;
    if (xFinite && (ascending || !skip)) {
        const double work = pyramid ? (m_plot.width() / PyramidColumnsPerPiece) : double(end - begin) / PointsPerPiece;
        split = static_cast<int>(std::clamp(work, 1.0, static_cast<double>(threads)));
    }
    const TScaleMap xLinear = xMap.Linear();
    int from = begin;
    for (int k = 1; k <= split; ++k) {
        const int target = k == split ? end : begin + static_cast<int>(static_cast<qint64>(end - begin) * k / split);
        const int to = k == split ? end : TColumnReducer::RunStartFrom(xs, std::max(target, from), end, xLinear,
                                                                        m_plot.left(), m_plot.right(), ascending);
        pieces.push_back(TPiece{xs, ys, slot, from, to, ascending, skip, pyramid, split == 1});
        from = to;
    }
    TDrawnSeries& drawn = m_frame.Series[slot];
    // A short ascending series keeps no polyline: the hit-test reduces near the pointer again,
    // on linear axes.
    drawn.Kept = !ascending || n >= PyramidFrom || logarithmic;
    drawn.Begin = begin;
    drawn.End = end;
    drawn.Skip = skip;
    drawn.Ascending = ascending;
}

