/*
 * Keeps the grid's panels and the vectors plotted in them, and performs the commands that regroup
 * them. Charts, close buttons and reverse buttons lie in three lists where one index means one
 * panel, so every change must touch all three alike. The series and their names form a second set,
 * also matched by index, that does not depend on which panels exist: closing a panel only detaches
 * its series. Creating charts, measuring, laying out and colouring go through the window's
 * callbacks, each of which may be unset.
 */
#include "panels/panelmodel.h"

#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/speedbutton.h"

#include <QSet>

#include <utility>

namespace {

// Removes a widget from view now and destroys it once the current event has been dispatched:
// Close runs inside the mouse-up event of the very button it destroys.
void DiscardLater(QWidget* widget)
{
    if (widget == nullptr)
        return;
    widget->hide();
    widget->deleteLater();
}

}  // namespace

int TPanelModel::IndexOf(const TChart* chart) const
{
    // The cast only fits the list's element type; the chart is not modified. An unknown chart
    // gives -1.
    return static_cast<int>(m_charts.indexOf(const_cast<TChart*>(chart)));
}

TGridLayout TPanelModel::Grid() const
{
    const QSize size = m_window.ClientSize ? m_window.ClientSize() : QSize();
    return ComputeGrid(Count(), size.width(), size.height());
}

void TPanelModel::Add(TChart* chart, TSpeedButton* closeButton, TSpeedButton* reverseButton)
{
    m_charts.append(chart);
    m_closeButtons.append(closeButton);
    m_reverseButtons.append(reverseButton);
}

// A grown count is the only sign of success: the callback is expected to register its chart
// through Add(), which puts it last.
TChart* TPanelModel::NewPanel()
{
    const int before = Count();
    if (m_window.AddChart)
        m_window.AddChart();
    return Count() > before ? m_charts.constLast() : nullptr;
}

// Only drops the list entries; hiding and destroying the widgets is up to the caller, as in
// Close().
void TPanelModel::Remove(int index)
{
    if (index < 0 || index >= Count())
        return;
    m_charts.removeAt(index);
    m_closeButtons.removeAt(index);
    m_reverseButtons.removeAt(index);
}

// Hands the charts to the caller and forgets the buttons, so whoever needs the close buttons must
// deal with them first, as Separate() does.
QVector<TChart*> TPanelModel::TakeAll()
{
    m_closeButtons.clear();
    m_reverseButtons.clear();
    return std::exchange(m_charts, {});
}

// Accepts only a true permutation: same length, every chart known, none twice. The buttons follow
// their charts, so A B C reordered to C A B takes its buttons in the order 3, 1, 2. They are
// gathered in local lists first, so a refusal leaves the model as it was. False also means the
// order was already this one. Laying out is left to the caller.
bool TPanelModel::Reorder(const QVector<TChart*>& order)
{
    if (order.size() != m_charts.size() || order == m_charts)
        return false;
    QVector<TSpeedButton*> closeButtons, reverseButtons;
    closeButtons.reserve(order.size());
    reverseButtons.reserve(order.size());
    QSet<const TChart*> seen;
    for (TChart* chart : order) {
        const qsizetype at = m_charts.indexOf(chart);
        if (at < 0 || seen.contains(chart))
            return false;
        seen.insert(chart);
        closeButtons.append(m_closeButtons[at]);
        reverseButtons.append(m_reverseButtons[at]);
    }
    m_charts = order;
    m_closeButtons = std::move(closeButtons);
    m_reverseButtons = std::move(reverseButtons);
    return true;
}

void TPanelModel::Arrange()
{
    if (m_window.Arrange)
        m_window.Arrange();
}

void TPanelModel::ApplyColours()
{
    if (m_window.ApplyColours)
        m_window.ApplyColours();
}

void TPanelModel::Close(int index)
{
    if (index < 0 || index >= Count())
        return;
    // Fetched before Remove(), after which the index means the next panel.
    TChart* panel = m_charts[index];
    // Detached series keep their points and their index; Separate brings them back.
    for (TFastLineSeries* series : std::as_const(m_series))
        if (series->ParentChart() == panel)
            series->SetParentChart(nullptr);
    DiscardLater(m_closeButtons[index]);
    DiscardLater(panel);  // takes its R button with it
    Remove(index);
}

// Returns false when the index is out of range or none of the model's series is on the panel; the
// axis captions then stay as they are.
bool TPanelModel::Reverse(int index)
{
    if (index < 0 || index >= Count())
        return false;
    TChart* panel = m_charts[index];
    bool reversed = false;
    for (TFastLineSeries* series : std::as_const(m_series)) {
        if (series->ParentChart() != panel)
            continue;
        // Point k becomes (old Y k, old X k), in the same order: the lists change places, so no
        // point is copied and the X values stay unsorted.
        series->ExchangeXY();
        reversed = true;
    }
    if (reversed) {
        std::swap(panel->BottomAxis().Title.Caption, panel->LeftAxis().Title.Caption);
        panel->Repaint();
    }
    return reversed;
}

void TPanelModel::Combine()
{
    if (m_charts.isEmpty())
        return;
    TChart* first = m_charts.constFirst();
    // Starts from the first panel's caption and grows by one for each series moved: three panels
    // a, b and c with one series each give "a and b and c".
    QString joined = first->LeftAxis().Title.Caption;

    // Starts at 1 because the first panel stays and keeps its buttons.
    for (qsizetype i = 1; i < m_closeButtons.size(); ++i)
        DiscardLater(m_closeButtons[i]);
    for (qsizetype i = 1; i < m_charts.size(); ++i) {
        TChart* panel = m_charts[i];
        // Attaching moves the series off this panel, so its list shrinks from the front.
        while (panel->SeriesCount() > 0) {
            panel->Series(0)->SetParentChart(first);
            joined += QStringLiteral(" and ") + panel->LeftAxis().Title.Caption;
        }
        DiscardLater(panel);  // takes its R button with it
    }
    // The entries cut off here are already due for deletion. The early return above guarantees
    // that there is a first entry to keep.
    m_charts.resize(1);
    m_closeButtons.resize(1);
    m_reverseButtons.resize(1);

    for (int s = 0; s < first->SeriesCount(); ++s)
        first->Series(s)->SetShowInLegend(true);
    first->LeftAxis().Title.Caption = joined;
    first->Title().Text.clear();
    first->Title().Text.append(joined + QStringLiteral(" vs ") + first->BottomAxis().Title.Caption);
    first->Repaint();
}

// Gives each series a panel of its own, in list order, whatever the grouping was before. All
// series are detached first, so none is attached to a panel when it is discarded, and those left
// over from closed panels come back too.
void TPanelModel::Separate()
{
    for (TFastLineSeries* series : std::as_const(m_series))
        series->SetParentChart(nullptr);
    for (TSpeedButton* button : std::as_const(m_closeButtons))
        DiscardLater(button);
    // Empties the model before the loop below, so the new panels are numbered from 0 in series
    // order.
    for (TChart* panel : TakeAll())
        DiscardLater(panel);  // takes its R button with it

    for (qsizetype i = 0; i < m_series.size(); ++i) {
        TChart* panel = NewPanel();
        // If the window cannot add a panel, this series and the ones after it stay detached.
        if (panel == nullptr)
            return;
        TFastLineSeries* series = m_series[i];
        series->SetParentChart(panel);
        series->SetShowInLegend(false);
        // value() gives an empty name when the list is shorter than the series list.
        const QString yName = m_yNames.value(i);
        const QString xName = m_xNames.value(i);
        panel->Title().Text.append(yName + QStringLiteral(" vs ") + xName);
        panel->BottomAxis().Title.Caption = xName;
        panel->LeftAxis().Title.Caption = yName;
        panel->Repaint();
    }
}

// Names are matched to series by position, so both lists must follow the order of the
// AppendVector() calls.
void TPanelModel::SetNames(QStringList yNames, QStringList xNames)
{
    m_yNames = std::move(yNames);
    m_xNames = std::move(xNames);
}

void TPanelModel::AppendNames(const QString& yName, const QString& xName)
{
    m_yNames.append(yName);
    m_xNames.append(xName);
}

void TPanelModel::AppendVector(TFastLineSeries* series)
{
    m_series.append(series);
}

// Forgets the series without destroying or detaching them.
void TPanelModel::ClearVectors()
{
    m_series.clear();
    m_yNames.clear();
    m_xNames.clear();
}

// Scopes may nest: the outer one raises the depth from 0 to 1 and sends Changing, an inner one
// goes from 1 to 2 in silence.
TPanelModel::TChangeScope::TChangeScope(TPanelModel& model, TPanelChange change) : m_model(model), m_change(change)
{
    if (m_model.m_changeDepth++ == 0)
        emit m_model.Changing();
}

TPanelModel::TChangeScope::~TChangeScope()
{
    // Only the outermost scope gets back to 0, so its kind of change is the one reported and an
    // inner scope's is not. Being a destructor, this also runs on a command's early returns.
    if (--m_model.m_changeDepth == 0)
        emit m_model.Changed(m_change);
}
