// The pointer read-out: the box that follows the pointer over a panel with the values of the
// point under it, the line the pointer is on drawn thicker, and near-zero axis labels as "0".
//
// Cost per pointer move: one hit-test query per series of the panel, answered from what the last
// paint drew (at most a few vertices per pixel column); no handler ever looks at the raw points
// beyond the one it shows.

#include "app/plot.h"
#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "data/numberparse.h"
#include "data/numbertext.h"
#include "readout/readoutbox.h"

#include <QLabel>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kReadoutPrecision = 6;
constexpr int kReadoutExponentDigits = 6;
constexpr int kLineWidthOn = 2;
constexpr int kLineWidthOff = 1;
constexpr double kNegligibleFraction = 1000000.0;
// The read-out box of the form and its labels' width in it.
constexpr int kBoxWidth = 104;
constexpr int kLabelWidth = 100;

}  // namespace

TReadoutBox& TForm1::ReadoutBox()
{
    if (!m_readoutBox)
        m_readoutBox = new TReadoutBox(*Rectangle1, this);
    return *m_readoutBox;
}

void TForm1::FitReadoutBox()
{
    // At least the form's size; wider when a text needs it, so no digit is cut off.
    int textWidth = 0;
    for (const QLabel* label : {LabelVector, LabelCoordX, LabelCoordY})
        textWidth = std::max(textWidth, label->fontMetrics().horizontalAdvance(label->text()) + 1);
    const int labelWidth = std::max(kLabelWidth, textWidth);
    for (QLabel* label : {LabelVector, LabelCoordX, LabelCoordY})
        label->resize(labelWidth, label->height());
    Rectangle1->resize(labelWidth + (kBoxWidth - kLabelWidth), Rectangle1->height());
}

void TForm1::ShowReadoutPoint(double x, double y, const TFastLineSeries& series, int index)
{
    ShowReadoutValues(x, y, series.ParentChart(), series.XValues()[index], series.YValues()[index]);
}

void TForm1::ShowReadoutValues(double x, double y, const TChart* chart, double valueX, double valueY)
{
    TReadoutBox& box = ReadoutBox();
    // With engineering labels on the panel's axes the box writes its values the same way.
    auto text = [chart](double value, bool bottom) {
        const bool engineering = chart && (bottom ? chart->BottomAxis() : chart->LeftAxis()).LabelStyle ==
                                              TLabelStyle::Engineering;
        return engineering ? TEngineeringFormat::Text(value, kReadoutPrecision)
                           : NumberText(value, kReadoutPrecision, kReadoutExponentDigits);
    };
    LabelCoordX->setText(QStringLiteral("x=") + text(valueX, true));
    LabelCoordY->setText(QStringLiteral("y=") + text(valueY, false));
    FitReadoutBox();
    // Lower left corner one unit right of and one unit above the pointer. Where the panel ends,
    // on the pointer's other side instead, then kept inside the panel.
    const double width = Rectangle1->width();
    const double height = Rectangle1->height();
    double left = x + 1;
    double top = y - 1 - height;
    if (const QWidget* panel = box.Parent()) {
        if (left + width > panel->width())
            left = x - 1 - width;
        if (top < 0)
            top = y + 1;
        left = std::clamp(left, 0.0, std::max(0.0, panel->width() - width));
        top = std::clamp(top, 0.0, std::max(0.0, panel->height() - height));
    }
    box.MoveTo(left, top);
    box.SetVisible(true);
}

// Fills the box from the point of series under the pointer, on the series' panel; false when the
// pointer is on no point of it.
bool TForm1::ShowSeriesReadout(const TFastLineSeries& series)
{
    const int index = series.GetCursorValueIndex();
    TChart* chart = series.ParentChart();
    if (index < 0 || !chart)
        return false;
    ReadoutBox().SetParent(chart);
    // Where the panel last saw the pointer, the position its hit-test used; the global pointer
    // position may already be elsewhere, or belong to no real pointer at all.
    const QPointF local = chart->CursorPos();
    ShowReadoutPoint(local.x(), local.y(), series, index);
    return true;
}

void TForm1::SeriesMouseEnter(TFastLineSeries* sender)
{
    if (!sender)
        return;
    // The name first, so that the box is sized and placed with it.
    if (sender->GetCursorValueIndex() >= 0 && sender->ParentChart()) {
        LabelVector->setText(sender->LegendTitle());
        QPalette palette = LabelVector->palette();
        palette.setColor(QPalette::WindowText, sender->SeriesColor());
        LabelVector->setPalette(palette);
        ShowSeriesReadout(*sender);
    }
    // A styled trace grows by one and goes back to its own width.
    sender->SetLinePenWidth(std::max(kLineWidthOn, sender->StyledPenWidth() + 1));
}

void TForm1::SeriesMouseExit(TFastLineSeries* sender)
{
    if (!sender)
        return;
    ShowSeriesReadout(*sender);
    sender->SetLinePenWidth(sender->StyledPenWidth() > 0 ? sender->StyledPenWidth() : kLineWidthOff);
}

void TForm1::ChartMouseMove(TChart* sender, Qt::KeyboardModifiers, double x, double y)
{
    if (!sender)
        return;
    // A set's runs drawn on the panel: the run nearest the pointer, named.
    if (ShowRunReadout(*sender, x, y))
        return;
    // Every series that reports a point overwrites the box in list order, so the last one that
    // does is all that shows: ask from the end and stop at the first.
    for (int i = sender->SeriesCount() - 1; i >= 0; --i) {
        const TFastLineSeries* series = sender->Series(i);
        if (!series)
            continue;
        if (const int index = series->GetCursorValueIndex(); index >= 0) {
            if (m_runReadout) {
                LabelVector->setText(series->LegendTitle());  // no longer a run's name
                m_runReadout = false;
            }
            ShowReadoutPoint(x, y, *series, index);
            return;
        }
    }
}

void TForm1::ChartMouseExit(TChart* sender)
{
    if (!sender)
        return;
    TReadoutBox& box = ReadoutBox();
    box.SetParent(nullptr);
    box.SetVisible(false);
}

void TForm1::ChartViewChanged(TChart* sender)
{
    // The point the box shows may no longer be under the pointer: hidden, and shown again at
    // once by the pointer's new test when a line is still there.
    if (sender && ReadoutBox().Parent() == sender)
        ReadoutBox().SetVisible(false);
}

void TForm1::ChartGetAxisLabel(TChartAxis* sender, TFastLineSeries*, int, QString& labelText)
{
    if (!sender)
        return;
    const TChartAxes& own = sender->ParentChart().Axes();
    if (sender != own.Left && sender != own.Bottom)
        return;
    // Zero is not on a logarithmic axis: a small tick there is a value, not rounding noise.
    if (sender->LogarithmicShown())
        return;
    double value = 0;
    if (!TryStrToFloat(labelText.toStdString(), value))
        return;  // not a number: nothing to tidy
    if (std::fabs(value) < (sender->Maximum() - sender->Minimum()) / kNegligibleFraction)
        labelText = QStringLiteral("0");
}
