// The panel model: the buttons stay with their panels through every change of the lists, and
// every change is told once with its reason.
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "panels/panelmodel.h"
#include "panels/speedbutton.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks that a panel model keeps its panels, their two button lists and its change signals in
// step. The fixture fills a model with charts whose buttons are their children, so a button's
// parent widget tells which panel it belongs to. After a reorder, removal or close, the tests
// compare the chart list and run the shared button check. The nesting test uses a bare model and
// listens to its signals instead.
struct TModelPanels {
    QWidget area;
    TPanelModel model;
    TModelPanels(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* chart = new TChart(&area);
            model.Add(chart, new TSpeedButton(chart), new TSpeedButton(chart));
        }
    }
};

// Entry i of each button list sits on panel i.
void ExpectButtonsOnTheirPanels(const TPanelModel& model)
{
    // Equal sizes come first because the loop indexes both button lists by panel number. With no
    // panels the loop does nothing, and these two checks alone show that the button lists were
    // emptied too.
    ASSERT_EQ(model.CloseButtons().size(), model.Charts().size());
    ASSERT_EQ(model.ReverseButtons().size(), model.Charts().size());
    for (qsizetype i = 0; i < model.Charts().size(); ++i) {
        EXPECT_EQ(model.CloseButtons()[i]->parentWidget(), model.Charts()[i]) << i;
        EXPECT_EQ(model.ReverseButtons()[i]->parentWidget(), model.Charts()[i]) << i;
    }
}

}  // namespace

TEST(PanelModel, ButtonsFollowTheirPanels)
{
    TModelPanels p(3);
    const QVector<TChart*> initial = p.model.Charts();
    // With panels a, b, c the new order is c, a, b, so every panel changes place. Removing index 1
    // then takes out a and leaves c, b.
    const QVector<TChart*> turned{initial[2], initial[0], initial[1]};
    EXPECT_TRUE(p.model.Reorder(turned));
    EXPECT_EQ(p.model.Charts(), turned);
    ExpectButtonsOnTheirPanels(p.model);

    p.model.Remove(1);
    EXPECT_EQ(p.model.Charts(), (QVector<TChart*>{initial[2], initial[1]}));
    ExpectButtonsOnTheirPanels(p.model);
    p.model.Remove(5);  // no such panel
    EXPECT_EQ(p.model.Count(), 2);

    const QVector<TChart*> taken = p.model.TakeAll();
    EXPECT_EQ(taken, (QVector<TChart*>{initial[2], initial[1]}));
    EXPECT_EQ(p.model.Count(), 0);
    ExpectButtonsOnTheirPanels(p.model);
}

TEST(PanelModel, AReorderThatIsNoPermutationChangesNothing)
{
    TModelPanels p(3);
    TChart foreign;
    const QVector<TChart*> c = p.model.Charts();
    // The last two orders have the right length of three, so comparing sizes alone would not
    // refuse them.
    const QVector<TChart*> refused[] = {
        c,                       // the same order
        {c[0], c[1]},            // one missing
        {c[0], c[0], c[1]},      // one twice
        {c[0], c[1], &foreign},  // not a panel
    };
    for (const QVector<TChart*>& order : refused) {
        EXPECT_FALSE(p.model.Reorder(order));
        EXPECT_EQ(p.model.Charts(), c);
        ExpectButtonsOnTheirPanels(p.model);
    }
}

TEST(PanelModel, NestedChangesAreToldOnceWithTheOutermostReason)
{
    TPanelModel model;
    int changing = 0;
    std::vector<TPanelChange> changed;
    QObject::connect(&model, &TPanelModel::Changing, [&] { ++changing; });
    QObject::connect(&model, &TPanelModel::Changed, [&](TPanelChange c) { changed.push_back(c); });
    {
        // The inner block makes the outer scope end before the final checks, since Changed is
        // expected only then.
        const TPanelModel::TChangeScope outer(model, TPanelChange::Separate);
        EXPECT_EQ(changing, 1);
        {
            // Ends at the next brace while the outer scope is still open, so it must send neither
            // signal, and its Colours reason never appears.
            const TPanelModel::TChangeScope inner(model, TPanelChange::Colours);
        }
        EXPECT_EQ(changing, 1);
        EXPECT_TRUE(changed.empty());
    }
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changed, std::vector<TPanelChange>{TPanelChange::Separate});
}

TEST(PanelModel, CloseDetachesItsSeriesAndDiscardsThePanel)
{
    TModelPanels p(2);
    // The test owns both series. Declared after the panels, they are destroyed before them.
    auto kept = std::make_unique<TFastLineSeries>();
    auto closed = std::make_unique<TFastLineSeries>();
    // Becomes null when the chart is destroyed, which the last check relies on.
    QPointer<TChart> first = p.model.Charts()[0];
    TChart* second = p.model.Charts()[1];
    closed->SetParentChart(first);
    kept->SetParentChart(second);
    p.model.AppendVector(closed.get());
    p.model.AppendVector(kept.get());

    p.model.Close(0);
    EXPECT_EQ(p.model.Charts(), QVector<TChart*>{second});
    ExpectButtonsOnTheirPanels(p.model);
    EXPECT_EQ(closed->ParentChart(), nullptr);
    EXPECT_EQ(kept->ParentChart(), second);
    EXPECT_EQ(p.model.VectorSeries().size(), 2) << "a closed vector keeps its index";
    // No event loop runs here, so the pending deferred deletes are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}
