/*
 * Keeps the automatic axis ranges of a chart in step with its series and gives callers access to
 * the panel's state. Attaching a series or adding a point widens the cached ranges in place where
 * that is enough; otherwise RangesDirty is set and Rescan rebuilds them when AutomaticRange next
 * needs them. Log is a second cache for logarithmic axes, dropped on each data notification and
 * rebuilt by LogState on the next request. The data notifications end in RequestUpdate, which
 * merges their repaints into one.
 */
#include "chart/chart.h"

#include "chart/chartimpl.h"
#include "chart/fastlineseries.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Returns a range with Low below High even for no data or a single value. A constant 500 gives 495
// to 505, a constant 20 gives 19 to 21.
std::pair<double, double> TDataRange::Shown() const
{
    if (!Any)
        return {-1.0, 1.0};
    if (Low < High)
        return {Low, High};
    // A constant: widen by a hundredth of its magnitude, and by at least 1, so that a vector of
    // zeros or a constant 1 gets a few readable labels with the line in the middle.
    const double delta = std::max(std::fabs(Low) * 0.01, 1.0);
    // Near the largest double the widened end would overflow to infinity, so both ends are clamped
    // to finite values.
    return {std::max(Low - delta, -DBL_MAX), std::min(Low + delta, DBL_MAX)};
}

// Axes holds the addresses of this object's own four axes, so an Impl must stay where it was
// built.
TChart::Impl::Impl(TChart& chart)
    : Chart(chart),
      Left(chart, TAxisKind::Left),
      Bottom(chart, TAxisKind::Bottom),
      Right(chart, TAxisKind::Right),
      Top(chart, TAxisKind::Top),
      Axes{&Left, &Bottom, &Right, &Top}
{
}

void TChart::Impl::RequestUpdate()
{
    // update() is not free; appending a million points must not call it a million times.
    if (!UpdatePending) {
        // Set before the call, so that further requests do nothing until the flag is cleared.
        UpdatePending = true;
        Chart.update();
    }
}

// The full invalidation, for changes that may also shrink a range: both caches go stale and
// nothing is reread until a range is asked for.
void TChart::Impl::DataChanged()
{
    RangesDirty = true;
    Log.Valid = false;
    ++DataSerial;
    RequestUpdate();
}

// One more series can only widen a range, so while the ranges are valid its column minima and
// maxima are merged in without reading the other series.
void TChart::Impl::SeriesAttached(const TFastLineSeries& series)
{
    Log.Valid = false;
    ++DataSerial;  // its buffers may have been refilled while it was detached
    // Rescan makes the extra axes and counts their series, so a series on one of them needs a full
    // pass.
    if (series.ExtraAxis() >= 0)
        RangesDirty = true;
    // Rescan does not recount RightSeries. Attach and detach must therefore see the same
    // OnRightAxis answer for a series, or the count drifts.
    if (series.OnRightAxis())
        ++RightSeries;
    if (!RangesDirty) {
        if (series.XValues().HasFinite() && series.YValues().HasFinite()) {
            XRange.Include(series.XValues().MinValue(), series.XValues().MaxValue());
            (series.OnRightAxis() ? RightRange : YRange)
                .Include(series.YValues().MinValue(), series.YValues().MaxValue());
        } else if (series.Count() > 0) {
            // One column has no finite value, but the other may have some. Rescan takes the two
            // columns separately, so it decides; an empty series changes nothing.
            RangesDirty = true;
        }
    }
    RequestUpdate();
}

void TChart::Impl::SeriesDetached(const TFastLineSeries& series)
{
    Log.Valid = false;
    if (const auto group = std::find_if(RunGroups.begin(), RunGroups.end(),
                                        [&](const TRunGroupEntry& g) { return g.Series == &series; });
        group != RunGroups.end()) {
        RunGroups.erase(group);
        RunPicture.Key.clear();  // a later group may be made where this one was
        // The group's runs had widened XRange and YRange, and what remains without them is known
        // only after a new pass.
        RangesDirty = true;
    }
    if (series.ExtraAxis() >= 0)
        RangesDirty = true;
    if (series.OnRightAxis())
        --RightSeries;
    // Only a series that holds an end of the range can shrink it.
    if (!RangesDirty && series.Count() > 0) {
        const TChartValueList& x = series.XValues();
        const TChartValueList& y = series.YValues();
        const TDataRange& yRange = series.OnRightAxis() ? RightRange : YRange;
        // With X from 0 to 10, a series from 2 to 8 leaves the range alone, while one from 0 to 5
        // touches the low end and forces a rescan. Equality counts because no record is kept of
        // whether another series shares that end.
        if (!x.HasFinite() || !y.HasFinite() || x.MinValue() <= XRange.Low || x.MaxValue() >= XRange.High ||
            y.MinValue() <= yRange.Low || y.MaxValue() >= yRange.High)
            RangesDirty = true;
    }
    RequestUpdate();
}

void TChart::Impl::PointAdded(double x, double y, bool right)
{
    Log.Valid = false;
    ++DataSerial;
    if (!RangesDirty) {
        if (std::isfinite(x) && std::isfinite(y)) {
            XRange.Include(x, x);
            (right ? RightRange : YRange).Include(y, y);
        } else {
            // A point with one finite coordinate still counts on that axis.
            RangesDirty = true;
        }
    }
    RequestUpdate();
}

// Rebuilds the linear ranges from the cached minimum and maximum of each column, so the cost grows
// with the number of series and run groups, not with their points.
void TChart::Impl::Rescan()
{
    XRange = TDataRange{};
    YRange = TDataRange{};
    RightRange = TDataRange{};
    // Extra axes stay once made; just their range and series count start again.
    for (TExtraAxis& e : Extra) {
        e.Range = TDataRange{};
        e.Series = 0;
    }
    for (const TFastLineSeries* s : Series.Slots()) {
        // Slots can hold null entries, so each loop over them has to skip those.
        if (!s)
            continue;
        if (s->XValues().HasFinite())
            XRange.Include(s->XValues().MinValue(), s->XValues().MaxValue());
        TDataRange* y = s->OnRightAxis() ? &RightRange : &YRange;
        if (s->ExtraAxis() >= 0) {
            // Makes the axis if needed. This may grow Extra, so the reference to its entry must be
            // taken afterwards.
            ExtraAxis(s->ExtraAxis());
            TExtraAxis& e = Extra[static_cast<size_t>(s->ExtraAxis())];
            ++e.Series;
            y = &e.Range;
        }
        if (s->YValues().HasFinite())
            y->Include(s->YValues().MinValue(), s->YValues().MaxValue());
    }
    for (const TRunGroupEntry& g : RunGroups) {
        if (g.X.Any)
            XRange.Include(g.X.Low, g.X.High);
        if (g.Y.Any)
            YRange.Include(g.Y.Low, g.Y.High);
    }
    RangesDirty = false;
}

// The scan depends on which axes are logarithmic as well as on the data, so a change of either
// mode also rebuilds it. The returned reference shows new contents after the next rebuild.
const TLogScan& TChart::Impl::LogState()
{
    const bool forX = Bottom.Logarithmic();
    const bool forY = Left.Logarithmic();
    if (!Log.Valid || Log.ForX != forX || Log.ForY != forY)
        RescanLog(forX, forY);
    return Log;
}

// Works in two passes: the first finds whether each axis has a positive value to show, the second
// collects the ranges and counts the hidden points. The second needs the first's answer over all
// series, since an axis with nothing above 0 is treated as linear and hides nothing.
void TChart::Impl::RescanLog(bool forX, bool forY)
{
    Log = TLogScan{};
    Log.Valid = true;
    Log.ForX = forX;
    Log.ForY = forY;
    if (!forX && !forY)
        return;
    const std::vector<TFastLineSeries*>& all = Series.Slots();
    // Which axes can be logarithmic at all: some finite point > 0 on them.
    for (const TFastLineSeries* s : all) {
        if (!s)
            continue;
        const double* xs = s->XValues().Data();
        const double* ys = s->YValues().Data();
        const int n = std::min(s->XValues().Count(), s->YValues().Count());
        const bool leftY = s->YAxis() == 0;
        // Stops as soon as both answers are known, usually after a few points; data without a
        // positive value on one axis is read to the end.
        for (int i = 0; i < n && !(Log.AnyXPositive && Log.AnyYPositive); ++i) {
            if (!(std::isfinite(xs[i]) && std::isfinite(ys[i])))
                continue;
            Log.AnyXPositive = Log.AnyXPositive || xs[i] > 0.0;
            Log.AnyYPositive = Log.AnyYPositive || (leftY && ys[i] > 0.0);
        }
    }
    const bool logX = forX && Log.AnyXPositive;
    const bool logY = forY && Log.AnyYPositive;
    for (const TFastLineSeries* s : all) {
        if (!s)
            continue;
        const TChartValueList& xl = s->XValues();
        const TChartValueList& yl = s->YValues();
        const int n = std::min(xl.Count(), yl.Count());
        if (n == 0)
            continue;
        // Each axis leaves out its own values <= 0; a column with none is taken whole, so a sweep
        // on a log X axis costs nothing here.
        // The right axis is linear: its series count on X only.
        const bool leftY = s->YAxis() == 0;
        const bool scanX = logX && !(xl.MinValue() > 0.0);
        const bool scanY = leftY && logY && !(yl.MinValue() > 0.0);
        if (!scanX && xl.HasFinite())
            Log.X.Include(xl.MinValue(), xl.MaxValue());
        if (leftY && !scanY && yl.HasFinite())
            Log.Y.Include(yl.MinValue(), yl.MaxValue());
        if (!scanX && !scanY)
            continue;
        const double* xs = xl.Data();
        const double* ys = yl.Data();
        // With log X, linear Y and the points (-1, 5) and (2, 3), X becomes 2 to 2, Y is taken
        // whole as 3 to 5, and Hidden is 1.
        for (int i = 0; i < n; ++i) {
            const double x = xs[i];
            const double y = ys[i];
            if (scanX && std::isfinite(x) && x > 0.0)
                Log.X.Include(x, x);
            if (scanY && std::isfinite(y) && y > 0.0)
                Log.Y.Include(y, y);
            // A point at or below 0 on both axes counts once, and one with a NaN or infinite
            // coordinate is not counted.
            if (std::isfinite(x) && std::isfinite(y) && ((scanX && !(x > 0.0)) || (scanY && !(y > 0.0))))
                ++Log.Hidden;
        }
    }
}

// The logarithmic counterpart of Shown: both ends are above 0. A constant is widened by a factor,
// 100 to 99 and 101, because subtracting at least 1 as Shown does would take 0.5 below zero.
std::pair<double, double> TDataRange::ShownPositive() const
{
    if (!Any || !(Low > 0.0))
        return {1.0, 10.0};
    if (Low < High)
        return {Low, High};
    return {Low * 0.99, std::min(Low * 1.01, DBL_MAX)};
}

// Gives the range an axis takes when it follows the data. Top repeats Bottom's limits, and Right
// repeats Left's unless a series is on it.
std::pair<double, double> TChart::Impl::AutomaticRange(TAxisKind kind)
{
    if (RangesDirty)
        Rescan();
    if ((kind == TAxisKind::Bottom || kind == TAxisKind::Left) && (Bottom.Logarithmic() || Left.Logarithmic())) {
        const TLogScan& log = LogState();
        const bool logX = log.ForX && log.AnyXPositive;
        const bool logY = log.ForY && log.AnyYPositive;
        // If neither axis can really be logarithmic, the linear ranges below apply. If one can,
        // Left and Bottom both come from the log scan, the linear one through Shown.
        if (logX || logY) {
            if (kind == TAxisKind::Bottom)
                return logX ? log.X.ShownPositive() : log.X.Shown();
            return logY ? log.Y.ShownPositive() : log.Y.Shown();
        }
    }
    switch (kind) {
    case TAxisKind::Bottom:
        return XRange.Shown();
    case TAxisKind::Left:
        return YRange.Shown();
    case TAxisKind::Top:
        return {Bottom.Minimum(), Bottom.Maximum()};
    case TAxisKind::Right:
        if (RightSeries > 0)
            return RightRange.Shown();
        break;
    }
    return {Left.Minimum(), Left.Maximum()};
}

// An index without an axis gets the range of an empty chart, -1 to 1.
std::pair<double, double> TChart::Impl::ExtraRange(int index)
{
    Fresh();
    if (index < 0 || index >= static_cast<int>(Extra.size()))
        return TDataRange{}.Shown();
    return Extra[static_cast<size_t>(index)].Range.Shown();
}

// Makes all missing axes up to index, so asking for 2 first makes 0, 1 and 2. The index must not
// be negative; the public methods raise it to 0. Each axis is its own heap object, so the returned
// reference stays valid when Extra grows.
TChartAxis& TChart::Impl::ExtraAxis(int index)
{
    while (static_cast<int>(Extra.size()) <= index) {
        const int made = static_cast<int>(Extra.size());
        Extra.push_back(TExtraAxis{std::make_unique<TChartAxis>(Chart, TAxisKind::Left, made), {}, 0});
        // Written as the left axis is, whenever it is made.
        Extra.back().Axis->LabelStyle = Left.LabelStyle;
    }
    return *Extra[static_cast<size_t>(index)].Axis;
}

TChart::TChart(QWidget* parent) : QWidget(parent), m_impl(std::make_unique<Impl>(*this))
{
    // Without tracking, Qt sends move events only while a button is held, and hovering over a line
    // would go unnoticed.
    setMouseTracking(true);
    // Qt no longer clears the widget before a paint, so painting has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TChart::~TChart()
{
    // Cut the links first so no series tries to detach from a chart being torn down.
    const std::vector<TFastLineSeries*> attached = m_impl->Series.Slots();
    for (TFastLineSeries* s : attached) {
        if (!s)
            continue;
        s->m_chart = nullptr;
        s->m_slot = -1;
    }
    // Runs after all links are cut, over a copy of the slot list. Null slots are harmless to
    // delete.
    for (TFastLineSeries* s : attached)
        delete s;
}

TChartTitle& TChart::Title() { return m_impl->Title; }
const TChartTitle& TChart::Title() const { return m_impl->Title; }
TChartAxis& TChart::LeftAxis() { return m_impl->Left; }
TChartAxis& TChart::BottomAxis() { return m_impl->Bottom; }
TChartAxis& TChart::RightAxis() { return m_impl->Right; }
TChartAxis& TChart::TopAxis() { return m_impl->Top; }
const TChartAxis& TChart::LeftAxis() const { return m_impl->Left; }
const TChartAxis& TChart::BottomAxis() const { return m_impl->Bottom; }
const TChartAxes& TChart::Axes() const { return m_impl->Axes; }
bool TChart::RightAxisUsed() const { return m_impl->RightSeries > 0; }
TChartAxis& TChart::ExtraAxis(int index) { return m_impl->ExtraAxis(std::max(index, 0)); }
// Const on the chart, yet it may still make axes, since the state behind m_impl is not const here.
const TChartAxis& TChart::ExtraAxis(int index) const { return m_impl->ExtraAxis(std::max(index, 0)); }
int TChart::ExtraAxisCount() const
{
    m_impl->Fresh();  // a series may name an axis the next rescan makes
    return static_cast<int>(m_impl->Extra.size());
}
// An axis made earlier but left without series still counts in ExtraAxisCount and is reported as
// unused here.
bool TChart::ExtraAxisUsed(int index) const
{
    m_impl->Fresh();
    return index >= 0 && index < ExtraAxisCount() && m_impl->Extra[static_cast<size_t>(index)].Series > 0;
}
TChartLegend& TChart::Legend() { return m_impl->Legend; }

QColor TChart::Color() const
{
    return m_impl->Background;
}

// Calls update directly and leaves DataSerial and the ranges alone, since a colour changes no
// data.
void TChart::SetColor(QColor colour)
{
    m_impl->Background = colour;
    update();
}

int TChart::SeriesCount() const
{
    return m_impl->Series.Count();
}

TFastLineSeries* TChart::Series(int index) const
{
    return m_impl->Series.At(index);
}

QRect TChart::ChartRect() const
{
    return m_impl->PlotRect;
}

quint64 TChart::PaintSerial() const
{
    return m_impl->PaintSerial;
}

qint64 TChart::HiddenPoints() const
{
    // With both axes linear nothing is hidden, and returning here saves the pass over the points.
    if (!m_impl->Bottom.Logarithmic() && !m_impl->Left.Logarithmic())
        return 0;
    return m_impl->LogState().Hidden;
}

// The parts can appear together: one point at x = -1 on a log X axis and no positive y on a log Y
// axis give "1 point ≤ 0 not shown; no y > 0: linear Y".
QString TChart::LogNote() const
{
    if (!m_impl->Bottom.Logarithmic() && !m_impl->Left.Logarithmic())
        return {};
    const TLogScan& log = m_impl->LogState();
    QStringList parts;
    if (log.Hidden > 0)
        parts << QStringLiteral("%1 %2 \u2264 0 not shown")
                     .arg(log.Hidden)
                     .arg(log.Hidden == 1 ? QStringLiteral("point") : QStringLiteral("points"));
    if (log.ForX && !log.AnyXPositive)
        parts << QStringLiteral("no x > 0: linear X");
    if (log.ForY && !log.AnyYPositive)
        parts << QStringLiteral("no y > 0: linear Y");
    return parts.join(QStringLiteral("; "));
}

void TChart::SetPlotLeftAtLeast(int pixels)
{
    // Setting the same value again asks for no repaint, so callers may repeat it freely.
    if (pixels == m_impl->PlotLeftAtLeast)
        return;
    m_impl->PlotLeftAtLeast = pixels;
    update();
}

int TChart::NaturalPlotLeft() const
{
    return m_impl->NaturalPlotLeft;
}

QPointF TChart::CursorPos() const
{
    return m_impl->Cursor;
}
