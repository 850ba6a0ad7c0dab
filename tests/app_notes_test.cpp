// The window's notes: below the panels, never over them, wrapped, there until closed or the next
// load; a logarithmic axis's note there instead of in its plot.
#include "app/computed.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "csvfiles.h"
#include "data/textfile.h"
#include "printers.h"
#include "testfile.h"
#include "view/viewoptions.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

class Notes : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TForm1>();
        form->FormCreate({});
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        // v0 climbs from 0 (its first point is 0), v1 is never > 0.
        Load(CsvOf({"v0", "v1"}, 40, [](int r, int k) { return k == 0 ? r * 0.5 : -r; }));
        ASSERT_EQ(form->Charts.size(), 2);
    }
    void Load(const QByteArray& bytes)
    {
        const QString path = WriteTestFile(dir, "notes.csv", bytes);
        TTextFile file;
        file.Open(path);
        form->LoadCSVFile(file);
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    TNoteBar& Bar() const { return form->Notes(); }
    QRect Global(const QWidget* w) const { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }
    // The bar is shown apart from every panel, and all of its text has room.
    void ExpectBelowThePanelsAndWhole() const
    {
        ASSERT_TRUE(Bar().isVisible());
        for (const TChart* chart : form->Charts)
            EXPECT_FALSE(Global(chart).intersects(Global(&Bar()))) << chart->Title().Text.value(0).toStdString();
        EXPECT_LE(Global(form->ClientArea).bottom(), Global(&Bar()).top());
        const QLabel* label = Bar().Label();
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << "the text is cut";
    }

    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
};

TEST_F(Notes, BelowThePanelsWrappedAndThereUntilClosed)
{
    const QSize client = form->ClientArea->size();
    EXPECT_TRUE(Bar().isHidden()) << "nothing to say, no room taken";

    form->ComputedVectors().Add(QStringLiteral("lg"), QStringLiteral("ln(v1)"));
    Settle();
    EXPECT_TRUE(Bar().Text().startsWith(QStringLiteral("lg: 40 of 40 points are not numbers"))) << Bar().Text().toStdString();
    ExpectBelowThePanelsAndWhole();
    EXPECT_LT(form->ClientArea->height(), client.height()) << "the panels made room";

    // A narrow window wraps the text inside the bar.
    form->resize(380, form->height());
    Settle();
    ExpectBelowThePanelsAndWhole();
    EXPECT_GT(Bar().Label()->height(), 2 * Bar().Label()->fontMetrics().height());

    // Closed, it stays closed while nothing new is said, and the panels get the room back.
    QTest::mouseClick(Bar().CloseButton(), Qt::LeftButton);
    Settle();
    for (TChart* chart : form->Charts)
        chart->repaint();
    Settle();
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_EQ(form->ClientArea->height(), client.height());

    // Something new shows it again; the next load takes the computed vector's note away.
    form->ComputedVectors().Add(QStringLiteral("lg2"), QStringLiteral("ln(v1 - 1)"));
    Settle();
    EXPECT_TRUE(Bar().isVisible());
    Load(CsvOf({"v0", "v1"}, 10, [](int r, int k) { return r + k + 1.0; }));
    EXPECT_TRUE(form->ComputedVectors().NoteText().isEmpty());
    EXPECT_TRUE(Bar().isHidden());
    EXPECT_EQ(form->ClientArea->height(), client.height());
}

TEST_F(Notes, ALogarithmicAxisSaysWhatItLeavesOutBelowThePanels)
{
    form->ViewOptions().SetLogY(form->Charts[0], true);
    form->ViewOptions().SetLogY(form->Charts[1], true);
    Settle();
    for (const TChart* chart : form->Charts)
        EXPECT_FALSE(chart->LogNoteDrawn()) << "not over the curve";
    EXPECT_EQ(Bar().Text(), QStringLiteral("v0 vs time: 1 point \u2264 0 not shown\nv1 vs time: no y > 0: linear Y"));
    ExpectBelowThePanelsAndWhole();
    // Back to linear: nothing left to say.
    form->ViewOptions().SetLogY(form->Charts[0], false);
    form->ViewOptions().SetLogY(form->Charts[1], false);
    Settle();
    EXPECT_TRUE(Bar().isHidden());
}

}  // namespace
