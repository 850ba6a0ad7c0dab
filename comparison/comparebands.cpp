/*
 * Puts an envelope and percentile bands on the charts of a comparison, computed over each base
 * series and the runs added to it. The two menu options, a new percentile list and the
 * comparison's Placed signal all lead to TCompareBands::Update, which builds the run groups afresh
 * instead of adjusting them. Update gets the added series from RunsByVector, in lists parallel to
 * the base series, and gives each chart a new group or takes the old one away.
 */
#include "comparison/comparebands.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "comparison/comparefeature.h"
#include "data/numberparse.h"
#include "panels/panelmodel.h"

#include <QAction>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStringList>

#include <memory>

namespace {

// The runs' lines must be drawn in ascending X, as the bands' engine reads them.
bool Drawable(const TFastLineSeries& series)
{
    // An empty series is refused too, and the finite check is needed besides the order: an
    // infinite last X would still be ascending.
    return series.Count() > 0 && series.XValues().Ascending() && series.XValues().AllFinite();
}

}  // namespace

bool ParsePercentiles(const QString& text, std::vector<double>& out)
{
    std::vector<double> read;
    for (const QString& part : text.split(u',')) {
        double p = 0.0;
        // The range test is written as a negation so that NaN is refused; p < 0 || p > 100 would
        // let it through.
        if (!TryStrToFloat(part.trimmed().toStdString(), p) || !(p >= 0.0 && p <= 100.0))
            return false;
        read.push_back(p);
    }
    // Reached only when all parts were read, so a refused text leaves the caller's list as it was.
    // Order and duplicates are kept: "95, 5, 5" gives 95, 5, 5.
    out = std::move(read);
    return true;
}

std::vector<QVector<TFastLineSeries*>> TCompareFeature::RunsByVector() const
{
    const QVector<TFastLineSeries*>& bases = m_panels.VectorSeries();
    std::vector<QVector<TFastLineSeries*>> out(static_cast<std::size_t>(bases.size()));
    // The result already has an empty list per base here, so a caller can index it by base even
    // with no runs.
    if (m_runs.empty())
        return out;
    const TRunColumns first = FirstColumns();
    for (const auto& run : m_runs) {
        for (const TRunPair& pair : MatchRuns(first, run->Columns).Pairs) {
            // The indices count column entries but are used on the base series and the overlays; a
            // pair that falls outside either list is skipped.
            if (pair.First < 0 || pair.First >= bases.size() || pair.Other < 0 ||
                static_cast<std::size_t>(pair.Other) >= run->Overlays.size())
                continue;
            TFastLineSeries* s = run->Overlays[static_cast<std::size_t>(pair.Other)].Series;
            const TFastLineSeries* base = bases[pair.First];
            // A run counts only while it is on the same chart as its base. The base's chart is
            // tested first because two series without a chart would compare equal.
            if (s && base && base->ParentChart() && s->ParentChart() == base->ParentChart())
                out[static_cast<std::size_t>(pair.First)].append(s);
        }
    }
    return out;
}

TCompareBands::TCompareBands(TCompareFeature& compare, QWidget& window, QMenu& view, const TOptionMaker& addOption)
    : QObject(&compare), m_compare(compare), m_window(window)
{
    setObjectName(QStringLiteral("CompareBands"));
    m_envelope = addOption(&view, "MenuItemViewEnvelope", QStringLiteral("Envelope over runs"),
                           QStringLiteral("View/EnvelopeOverRuns"));
    m_bands = addOption(&view, "MenuItemViewPercentileBands", QStringLiteral("Percentile bands"),
                        QStringLiteral("View/PercentileBands"));
    m_percentilesAction = view.addAction(QStringLiteral("Band percentiles\u2026"));
    m_percentilesAction->setObjectName(QStringLiteral("MenuItemViewBandPercentiles"));
    connect(m_percentilesAction, &QAction::triggered, this, &TCompareBands::MenuItemViewBandPercentilesClick);
    // Connected once both options exist, since Update reads the two of them whichever one was
    // toggled.
    connect(m_envelope, &QAction::toggled, this, &TCompareBands::Update);
    connect(m_bands, &QAction::toggled, this, &TCompareBands::Update);
    connect(&compare, &TCompareFeature::Placed, this, &TCompareBands::Update);
}

void TCompareBands::SetPercentiles(std::vector<double> percentiles)
{
    // An empty list keeps the current percentiles, and an equal one saves rebuilding the groups.
    if (percentiles.empty() || percentiles == m_percentiles)
        return;
    m_percentiles = std::move(percentiles);
    Update();
}

void TCompareBands::MenuItemViewBandPercentilesClick()
{
    QStringList shown;
    for (const double p : m_percentiles)
        shown << QString::number(p);
    bool ok = false;
    const QString text = QInputDialog::getText(&m_window, QStringLiteral("Band percentiles"),
                                               QStringLiteral("Percentiles from 0 to 100, separated by commas:"),
                                               QLineEdit::Normal, shown.join(QStringLiteral(", ")), &ok);
    // Cancelling is told by ok, not by the text, which could also be empty after accepting.
    if (!ok)
        return;
    std::vector<double> percentiles;
    if (!ParsePercentiles(text, percentiles)) {
        QMessageBox::warning(&m_window, QStringLiteral("Band percentiles"),
                             QStringLiteral("Not a list of percentiles from 0 to 100: %1").arg(text));
        return;
    }
    SetPercentiles(std::move(percentiles));
}

void TCompareBands::Update()
{
    const bool envelope = m_envelope->isChecked();
    const bool bands = m_bands->isChecked();
    const std::vector<QVector<TFastLineSeries*>> runs = m_compare.RunsByVector();
    const QVector<TFastLineSeries*>& bases = m_compare.Panels().VectorSeries();
    for (qsizetype b = 0; b < bases.size(); ++b) {
        TFastLineSeries* base = bases[b];
        TChart* chart = base ? base->ParentChart() : nullptr;
        if (!chart)
            continue;
        const QVector<TFastLineSeries*>& added = runs[static_cast<std::size_t>(b)];
        // One run that cannot be drawn withdraws the group for this base altogether, so the bands
        // never stand for just some of the runs.
        bool drawable = (envelope || bands) && !added.isEmpty() && Drawable(*base);
        for (const TFastLineSeries* s : added)
            drawable = drawable && Drawable(*s);
        if (!drawable) {
            if (chart->RunGroup(base))
                chart->SetRunGroup(base, nullptr);
            continue;
        }
        auto group = std::make_shared<TChartRunGroup>();
        // The base goes in first and so has index 0, the value Nominal is given below.
        group->Runs.push_back(RunBands::RunOfSeries(*base));
        for (const TFastLineSeries* s : added)
            group->Runs.push_back(RunBands::RunOfSeries(*s));
        group->Nominal = 0;
        group->Overlay = false;  // the runs' own series draw them, in their shades
        group->Envelope = envelope;
        // With the bands off the group keeps its initial Percentiles, and the envelope can be
        // shown alone.
        if (bands)
            group->Percentiles = m_percentiles;
        chart->SetRunGroup(base, group);
    }
    // Sent after each pass, even when no chart has a group.
    emit Updated();
}
