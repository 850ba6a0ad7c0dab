/*
 * Chooses a sweep vector by name, turns its gain and phase series into margins, and presents them
 * as rows, text or dashed marks over charts. AcMarginsOf settles the name and hands it to Compute,
 * which fills a TAcMarginsResult; the block functions only format that result, and MarkMargins
 * uses its vector indices to find the charts to draw on. Failure travels in the result's Error,
 * which is tested before the numbers are used. The list of marks belongs to the caller, who passes
 * the same one each time so that old marks can be replaced.
 */
#include "spectra/acmargins.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace {

QString Number(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("—");
}

QString Hertz(double value)
{
    // The unit is joined only to a finite value, so a missing frequency is a bare dash. Eight
    // significant digits: 1234567.891 gives 1234567.9 Hz.
    return std::isfinite(value) ? QString::number(value, 'g', 8) + QStringLiteral(" Hz") : QStringLiteral("—");
}

// NAME of "db(NAME)", "mag(NAME)" or "ph(NAME)"; empty for other names.
QString Inner(const QString& name, const QString& prefix)
{
    // The size test refuses an empty name: "db()" has 4 characters, not more than 3 + 1, while
    // "db(x)" has 5 and yields the one character at position 3.
    return name.startsWith(prefix) && name.endsWith(u')') && name.size() > prefix.size() + 1
               ? name.mid(prefix.size(), name.size() - prefix.size() - 1)
               : QString();
}

TAcMarginsResult Compute(const QStringList& names, const std::function<const TFastLineSeries*(int)>& series,
                         const QString& name)
{
    TAcMarginsResult r;
    r.Name = name;
    r.Gain = static_cast<int>(names.indexOf(QStringLiteral("db(%1)").arg(name)));
    const bool inDb = r.Gain >= 0;
    // mag(NAME) is tried only when db(NAME) is absent; inDb remembers which was found, because a
    // magnitude must still be converted.
    if (!inDb)
        r.Gain = static_cast<int>(names.indexOf(QStringLiteral("mag(%1)").arg(name)));
    r.Phase = static_cast<int>(names.indexOf(QStringLiteral("ph(%1)").arg(name)));
    const TFastLineSeries* gain = r.Gain >= 0 && series ? series(r.Gain) : nullptr;
    const TFastLineSeries* phase = r.Phase >= 0 && series ? series(r.Phase) : nullptr;
    if (!gain || !phase) {
        r.Error = QStringLiteral("no db(%1) or mag(%1) with ph(%1)").arg(name);
        return r;
    }
    // Gain and phase are paired by index over the shorter length, so neither array is read past
    // its end.
    const std::size_t n = static_cast<std::size_t>(std::min(gain->Count(), phase->Count()));
    std::vector<double> dB(gain->YValues().Data(), gain->YValues().Data() + n);
    // Magnitude to decibels: 10 becomes 20 dB, 1 becomes 0 dB, and 0 becomes minus infinity.
    if (!inDb)
        for (double& v : dB)
            v = 20.0 * std::log10(v);
    r.Margins = spectrum::AcMargins(gain->XValues().Data(), dB.data(), phase->YValues().Data(), n);
    r.Error = QString::fromStdString(r.Margins.Error);
    return r;
}

}  // namespace

QStringList AcVectorNames(const QStringList& names)
{
    QStringList found;
    for (const QString& n : names) {
        QString inner = Inner(n, QStringLiteral("db("));
        if (inner.isEmpty())
            inner = Inner(n, QStringLiteral("mag("));
        // A name that has both db(x) and mag(x) is listed once, where the first of them stood.
        if (!inner.isEmpty() && !found.contains(inner) && names.contains(QStringLiteral("ph(%1)").arg(inner)))
            found << inner;
    }
    return found;
}

TAcMarginsResult AcMarginsOf(const QStringList& names, const std::function<const TFastLineSeries*(int)>& series,
                             const QString& asked)
{
    if (!asked.isEmpty())
        return Compute(names, series, asked);
    const QStringList candidates = AcVectorNames(names);
    if (candidates.isEmpty()) {
        TAcMarginsResult r;
        r.Error = QStringLiteral("no db(NAME) vector with its ph(NAME)");
        return r;
    }
    for (const QString& name : candidates) {
        TAcMarginsResult r = Compute(names, series, name);
        if (r.Error.isEmpty() && std::isfinite(r.Margins.UnityGain))
            return r;
    }
    // No candidate reached 0 dB without an error, so the first is computed again and returned with
    // its own numbers or its own error.
    return Compute(names, series, candidates.first());
}

QList<TSpectrumBlockRow> MarginsBlock(const TAcMarginsResult& r)
{
    const spectrum::TMargins& m = r.Margins;
    return {{QStringLiteral("DC gain"), Number(m.DcGain, 3) + QStringLiteral(" dB")},
            {QStringLiteral("-3 dB bandwidth"), Hertz(m.Bandwidth3dB)},
            {QStringLiteral("Unity gain"), Hertz(m.UnityGain)},
            {QStringLiteral("Phase margin"), Number(m.PhaseMargin, 2) + QStringLiteral("°")},
            {QStringLiteral("Phase crossover"), Hertz(m.PhaseCrossover)},
            {QStringLiteral("Gain margin"), Number(m.GainMargin, 2) + QStringLiteral(" dB")}};
}

QString MarginsBlockText(const TAcMarginsResult& r)
{
    if (!r.Error.isEmpty())
        return QStringLiteral("AC margins: ") + r.Error;
    QString text = QStringLiteral("AC margins of %1\n").arg(r.Name);
    for (const TSpectrumBlockRow& row : MarginsBlock(r))
        text += row.Name + QStringLiteral(": ") + row.Value + u'\n';
    return text;
}

// The chart is the parent widget, so Qt deletes the overlay together with it; this is why holders
// keep a QPointer.
TChartMarks::TChartMarks(TChart& chart, std::vector<TMark> marks) : QWidget(&chart), m_chart(chart), m_marks(std::move(marks))
{
    setObjectName(QStringLiteral("MarginMarks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(chart.rect());
    // Qt does not resize a child with its parent, so the chart's resize events are watched.
    chart.installEventFilter(this);
    show();
}

bool TChartMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_chart && event->type() == QEvent::Resize)
        setGeometry(m_chart.rect());
    // The event is not consumed: the chart still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void TChartMarks::paintEvent(QPaintEvent*)
{
    const QRect plot = m_chart.ChartRect();
    if (plot.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRect(plot);
    QPen pen(QColor(0x6a, 0x1b, 0x9a), 1, Qt::DashLine);
    painter.setPen(pen);
    const QFontMetrics metrics(painter.font());
    // Each label a line lower than the one before: on a linear axis the marks lie close.
    int line = -1;
    for (const TMark& mark : m_marks) {
        // Counted before the skips, so a label keeps its row when an earlier mark is missing. With
        // ascent 12 and height 15, the third label's baseline is 12 + 2 + 2 * 15 = 44 below the
        // plot's top.
        ++line;
        if (!std::isfinite(mark.X))
            continue;
        const double x = m_chart.BottomAxis().CalcPosValue(mark.X);
        if (!std::isfinite(x) || x < plot.left() || x > plot.right())
            continue;
        const int px = static_cast<int>(std::lround(x));
        painter.drawLine(px, plot.top(), px, plot.bottom());
        painter.drawText(px + 3, plot.top() + metrics.ascent() + 2 + line * metrics.height(), mark.Label);
    }
}

void MarkMargins(const TAcMarginsResult& r, const QList<TChart*>& panels,
                 const std::function<const TFastLineSeries*(int)>& series, std::vector<QPointer<TChartMarks>>& made)
{
    // A mark whose chart has gone is already a null QPointer, and deleting null does nothing.
    for (const QPointer<TChartMarks>& marks : made)
        delete marks.data();
    made.clear();
    // Old marks are removed before this test, so a call with an empty series function just clears
    // them.
    if (!r.Error.isEmpty() || !series)
        return;
    const std::vector<TChartMarks::TMark> marks{{r.Margins.Bandwidth3dB, QStringLiteral("-3 dB")},
                                                {r.Margins.UnityGain, QStringLiteral("0 dB")},
                                                {r.Margins.PhaseCrossover, QStringLiteral("-180°")}};
    for (const int k : {r.Gain, r.Phase}) {
        const TFastLineSeries* s = k >= 0 ? series(k) : nullptr;
        TChart* chart = s ? s->ParentChart() : nullptr;
        if (chart && panels.contains(chart))
            made.push_back(new TChartMarks(*chart, marks));
    }
}
