// View|Envelope over runs and View|Percentile bands on the compared files: each vector's panel
// gets its runs (the first file's vector and the added files' of that name) as the chart's run
// group while an option is on and an added file pairs with it; zintra-export --envelope and
// --bands draw the same into the pictures.
#include "app/batch.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "chart/runbands.h"
#include "comparison/comparebands.h"
#include "comparison/comparefeature.h"
#include "data/textfile.h"
#include "modal.h"
#include "settings_guard.h"
#include "testfile.h"

#include <QAction>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// "time,V(a),V(b)" on a grid of step up to 2: V(a) = x + shift, V(b) = 2 x.
QByteArray Runs(double step, double shift)
{
    QByteArray text = "time,\"V(a)\",\"V(b)\"\n";
    // Each x is r * step rather than a running sum, so rounding does not build up, and the 1e-9
    // keeps an end point whose product lands a hair above 2. Step 0.1 gives r = 0 to 20, so 21
    // rows; 0.07 stops at r = 28 (1.96), so 29 rows.
    for (int r = 0; r * step <= 2.0 + 1e-9; ++r) {
        const double x = r * step;
        // 17 significant digits let a double survive the trip through text unchanged, so tests can
        // compare loaded values with computed ones.
        text += QByteArray::number(x, 'g', 17) + ',' + QByteArray::number(x + shift, 'g', 17) + ',' +
                QByteArray::number(2 * x, 'g', 17) + '\n';
    }
    return text;
}

class CompareBands : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the settings guard and the
    // directory exist before the form and outlive it.
    TSettingsGuard settings;
    QTemporaryDir dir;
    TForm1 form;

    void LoadAndAdd()
    {
        // The three steps differ on purpose: the runs share no common grid, and their point counts
        // tell them apart. An empty string from AddFile means success. A failed ASSERT leaves only
        // this helper, not the calling test.
        TTextFile file;
        file.Open(WriteTestFile(dir, "first.csv", Runs(0.1, 0.0)));
        form.LoadCSVFile(file);
        ASSERT_EQ(form.Compare().AddFile(WriteTestFile(dir, "second.csv", Runs(0.07, 1.0))), QString());
        ASSERT_EQ(form.Compare().AddFile(WriteTestFile(dir, "third.csv", Runs(0.13, -1.0))), QString());
    }
    // Null when the chart holds no group for the series. Call it again after each change of
    // options or files instead of keeping an earlier result.
    std::shared_ptr<const TChartRunGroup> GroupOf(int vector) const
    {
        const TFastLineSeries* s = form.VectorSeries[vector];
        return s->ParentChart()->RunGroup(s);
    }
};

TEST_F(CompareBands, OptionsGiveEachVectorItsRuns)
{
    LoadAndAdd();
    TCompareBands& bands = form.CompareBands();
    EXPECT_FALSE(bands.EnvelopeAction()->isChecked()) << "off by default";
    EXPECT_FALSE(bands.BandsAction()->isChecked());
    EXPECT_EQ(nullptr, GroupOf(0));
    bands.EnvelopeAction()->setChecked(true);
    for (int vector = 0; vector < 2; ++vector) {
        const auto group = GroupOf(vector);
        ASSERT_NE(nullptr, group) << vector;
        ASSERT_EQ(3u, group->Runs.size()) << "the first file's and the two added";
        EXPECT_EQ(0, group->Nominal);
        EXPECT_FALSE(group->Overlay) << "the added series draw themselves";
        EXPECT_TRUE(group->Envelope);
        EXPECT_TRUE(group->Percentiles.empty());
        // Each run is its file's vector: 21, 29 and 16 points.
        EXPECT_EQ(21u, group->Runs[0].Y.size());
        EXPECT_EQ(29u, group->Runs[1].Y.size());
        EXPECT_EQ(16u, group->Runs[2].Y.size());
    }
    // Second row of second.csv: x = 0.07 plus the shift of 1.0. The run holds the file's own
    // points, not values resampled to the first file's grid.
    EXPECT_DOUBLE_EQ(1.07, GroupOf(0)->Runs[1].Y[1]);
    bands.BandsAction()->setChecked(true);
    EXPECT_EQ((std::vector<double>{5.0, 50.0, 95.0}), GroupOf(0)->Percentiles);
    // Set while the bands are on, so the new list must reach the groups without toggling the
    // option; the other vector is checked this time.
    bands.SetPercentiles({10.0, 90.0});
    EXPECT_EQ((std::vector<double>{10.0, 90.0}), GroupOf(1)->Percentiles);

    bands.EnvelopeAction()->setChecked(false);
    bands.BandsAction()->setChecked(false);
    EXPECT_EQ(nullptr, GroupOf(0));
    // An option has to be on here, or the null groups below would prove nothing about removing the
    // files.
    bands.EnvelopeAction()->setChecked(true);
    form.Compare().RemoveAll();
    EXPECT_EQ(nullptr, GroupOf(0)) << "no added file, no runs";
    EXPECT_EQ(nullptr, GroupOf(1));
}

TEST_F(CompareBands, PercentilesFromTheDialogAndNoneFromABadList)
{
    LoadAndAdd();
    TCompareBands& bands = form.CompareBands();
    bands.BandsAction()->setChecked(true);
    // The handlers are registered before the trigger because the modal dialog blocks until it is
    // closed. For a bad list the message box handler must likewise be in place before accept()
    // brings the box up.
    auto answer = [&](const QString& text, bool bad) {
        OnModal<QInputDialog>([&, text, bad](QInputDialog* dialog) {
            // Holds for every call only because the rejected lists come first and leave the old
            // one in use; an accepted list has to be the last answer.
            EXPECT_EQ(QStringLiteral("5, 50, 95"), dialog->textValue()) << "the list in use";
            dialog->setTextValue(text);
            if (bad)
                OnModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
            dialog->accept();
        });
        bands.PercentilesAction()->trigger();
    };
    answer(QStringLiteral("5, x"), true);
    EXPECT_EQ((std::vector<double>{5.0, 50.0, 95.0}), GroupOf(0)->Percentiles);
    // One value above 100 rejects the whole list, though 5 and 50 are valid.
    answer(QStringLiteral("5, 50, 101"), true);
    EXPECT_EQ((std::vector<double>{5.0, 50.0, 95.0}), GroupOf(0)->Percentiles);
    answer(QStringLiteral(" 2.5,50 , 97.5"), false);
    EXPECT_EQ((std::vector<double>{2.5, 50.0, 97.5}), bands.Percentiles());
    EXPECT_EQ((std::vector<double>{2.5, 50.0, 97.5}), GroupOf(1)->Percentiles);
}

TEST_F(CompareBands, BatchDrawsTheEnvelopeAndRefusesItWithoutAddedFiles)
{
    const QString first = WriteTestFile(dir, "first.csv", Runs(0.1, 0.0));
    const QString second = WriteTestFile(dir, "second.csv", Runs(0.07, 1.0));
    const QString plain = dir.filePath("plain.png");
    const QString banded = dir.filePath("banded.png");
    QByteArray out, err;
    // The baseline also adds the second file, so the pictures differ only by the two options.
    ASSERT_EQ(0, RunBatch({"--add", second, "--png", plain, first}, out, err)) << err.constData();
    ASSERT_EQ(0, RunBatch({"--add", second, "--envelope", "--bands", "10,50,90", "--png", banded, first}, out, err))
        << err.constData();
    const QImage a(plain);
    const QImage b(banded);
    // The loop reads b with a's bounds, so the sizes must match. Two images that failed to load
    // would pass here but fail the pixel count below.
    ASSERT_EQ(a.size(), b.size());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    EXPECT_GT(differing, 1000) << "the band between the two runs is filled";

    // Cleared so that the message looked for comes from the next run alone.
    err.clear();
    EXPECT_EQ(2, RunBatch({"--envelope", first}, out, err));
    EXPECT_TRUE(err.contains("--envelope and --bands need --add")) << err.constData();
    err.clear();
    EXPECT_EQ(2, RunBatch({"--add", second, "--bands", "5,x", first}, out, err));
    EXPECT_TRUE(err.contains("bad bands '5,x'")) << err.constData();
    err.clear();
    EXPECT_EQ(2, RunBatch({"--add", second, "--bands", "101", first}, out, err));
}

}  // namespace
