#pragma once
// Builds what a load builds, without the loader: one panel per vector through AddChart with its
// titles, the layout, one series per vector attached to its panel, the points, the colours.
// Also the invariant every panel command keeps.

#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/speedbutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

struct TVectorData {
    QString name;
    std::vector<double> xs;
    std::vector<double> ys;
};

// Vector v has points (k, 10 * v + k * k) for k = 0 .. points - 1 unless given.
inline std::vector<TVectorData> MakeVectors(int count, int points = 5)
{
    std::vector<TVectorData> vectors;
    for (int v = 0; v < count; ++v) {
        TVectorData d{QStringLiteral("v%1").arg(v), {}, {}};
        for (int k = 0; k < points; ++k) {
            d.xs.push_back(k);
            d.ys.push_back(10.0 * v + k * k);
        }
        vectors.push_back(std::move(d));
    }
    return vectors;
}

// One panel per vector, or all on one panel when combine is set.
inline void SimulateLoad(TForm1& form, const std::vector<TVectorData>& vectors,
                         const QString& xName = QStringLiteral("time"), bool combine = false)
{
    for (const TVectorData& v : vectors) {
        form.Panels().AppendNames(v.name, xName);
    }
    const int panels = combine ? (vectors.empty() ? 0 : 1) : static_cast<int>(vectors.size());
    for (int i = 0; i < panels; ++i) {
        form.AddChart();
        TChart* chart = form.Charts.constLast();
        const QString yName = combine ? form.YNames.join(QStringLiteral(" and ")) : form.YNames[i];
        chart->Title().Text.append(yName + QStringLiteral(" vs ") + xName);
        chart->BottomAxis().Title.Caption = xName;
        chart->LeftAxis().Title.Caption = yName;
    }
    form.ArrangeCharts();
    for (qsizetype i = 0; i < static_cast<qsizetype>(vectors.size()); ++i) {
        auto* series = new TFastLineSeries(&form);
        series->XValues().Order = loNone;
        series->SetParentChart(form.Charts[combine ? 0 : i]);
        series->SetLegendTitle(vectors[static_cast<size_t>(i)].name);
        series->SetShowInLegend(combine);
        form.Panels().AppendVector(series);
        const TVectorData& v = vectors[static_cast<size_t>(i)];
        for (size_t k = 0; k < v.xs.size(); ++k)
            series->AddXY(v.xs[k], v.ys[k], QString(), 1);
    }
    if (form.StartBlack)
        form.MenuItemGraphBlackClick();
    form.AssignSeries0Colours();
}

inline std::vector<double> Values(const TChartValueList& list)
{
    return std::vector<double>(list.Data(), list.Data() + list.Count());
}

// Destroys what was scheduled with deleteLater, as the event loop does once an event is over.
inline void FlushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The three arrays have one length and entry i of each button array sits on panel i; every
// series is detached or on a listed panel.
inline void ExpectPanelInvariant(const TForm1& form)
{
    ASSERT_EQ(form.CloseButtons.size(), form.Charts.size());
    ASSERT_EQ(form.ReverseButtons.size(), form.Charts.size());
    for (qsizetype i = 0; i < form.Charts.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "panel " << i);
        ASSERT_NE(form.Charts[i], nullptr);
        EXPECT_EQ(form.CloseButtons[i]->parentWidget(), form.Charts[i]);
        EXPECT_EQ(form.ReverseButtons[i]->parentWidget(), form.Charts[i]);
        EXPECT_EQ(form.CloseButtons[i]->text(), QStringLiteral("X"));
        EXPECT_EQ(form.ReverseButtons[i]->text(), QStringLiteral("R"));
        EXPECT_EQ(form.Charts[i]->parentWidget(), form.ClientArea);
        EXPECT_FALSE(form.Charts[i]->isHidden());
    }
    for (qsizetype i = 0; i < form.VectorSeries.size(); ++i) {
        TChart* parent = form.VectorSeries[i]->ParentChart();
        EXPECT_TRUE(parent == nullptr || form.Charts.contains(parent)) << "series " << i;
    }
}
