// Raw files through the window's own load paths: start-up, File|Load (and its plot choice with
// Shift held), F5, drops, the live reload's check and zintra-export. The panels must be what a
// text file with the same table gives.
#include "app/batch.h"
#include "app/plot.h"
#include "app/reload.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/spiceraw.h"
#include "filedialog.h"
#include "formats/formatsfeature.h"
#include "modal.h"
#include "printers.h"
#include "rawfiles.h"
#include "data/textfile.h"
#include "waitload.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

class RawInTheWindow : public NgspiceRunTest {};

// The panels and series hold exactly the table of the plot.
void ExpectShows(const TForm1& form, const TSpiceRawResult& raw)
{
    const QStringList& names = raw.Table.Names;
    const int n = static_cast<int>(names.size()) - 1;
    ASSERT_EQ(form.VectorSeries.size(), n);
    EXPECT_EQ(form.YNames, names.mid(1));
    EXPECT_EQ(form.XNames, QStringList(n, names[0]));
    ASSERT_EQ(form.Charts.size(), n > 10 ? 1 : n);
    for (int k = 0; k < form.Charts.size(); ++k) {
        EXPECT_EQ(form.Charts[k]->Title().Text, QStringList{names[k + 1] + " vs " + names[0]});
        EXPECT_EQ(form.Charts[k]->BottomAxis().Title.Caption, names[0]);
        EXPECT_EQ(form.Charts[k]->LeftAxis().Title.Caption, names[k + 1]);
    }
    for (int l = 0; l < n; ++l) {
        const TFastLineSeries& series = *form.VectorSeries[l];
        const auto& x = *raw.Table.Columns[0];
        const auto& y = *raw.Table.Columns[static_cast<std::size_t>(l) + 1];
        ASSERT_EQ(series.Count(), raw.Table.Counts[static_cast<std::size_t>(l)]) << l;
        for (int i = 0; i < series.Count(); ++i) {
            ASSERT_EQ(series.XValues().Value(i), x[static_cast<std::size_t>(i)]);
            ASSERT_EQ(series.YValues().Value(i), y[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(series.LegendTitle(), names[l + 1]);
    }
}

TEST_F(RawInTheWindow, AcSweepOpensAsDecibelAndPhasePanels)
{
    TForm1 form;
    form.FormCreate({File("ac.bin.raw")});
    EXPECT_TRUE(WaitForLoad(form));
    ExpectShows(form, ReadSpiceRaw(File("ac.bin.raw")));
    ASSERT_EQ(form.Charts.size(), 6);
    EXPECT_EQ(form.Charts[2]->Title().Text, QStringList{"db(v(out)) vs frequency"});
    EXPECT_EQ(form.Charts[3]->Title().Text, QStringList{"ph(v(out)) vs frequency"});
    // A complete load is coloured as a text file is.
    EXPECT_EQ(form.VectorSeries[0]->SeriesColor().rgba(), 0xFF8A2BE2u);
}

TEST_F(RawInTheWindow, TransientOpensAsItsVectorsAndMatchesTheSameTableAsText)
{
    // The same run written as a comma-separated table gives the same window.
    const TSpiceRawResult raw = ReadSpiceRaw(File("tran.txt.raw"));
    QByteArray csv = "time,v(in),v(out),i(v1)\n";
    for (std::size_t i = 0; i < raw.Table.Columns[0]->size(); ++i) {
        for (std::size_t c = 0; c < raw.Table.Columns.size(); ++c)
            csv += (c ? "," : "") + QByteArray::number((*raw.Table.Columns[c])[i], 'g', 17);
        csv += "\n";
    }
    QTemporaryDir dir;
    QFile file(dir.filePath("tran.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(csv);
    file.close();

    QByteArray rawSummary, csvSummary, err;
    ASSERT_EQ(RunBatch({QStringLiteral("--summary"), File("tran.txt.raw")}, rawSummary, err), 0) << err.toStdString();
    ASSERT_EQ(RunBatch({QStringLiteral("--summary"), file.fileName()}, csvSummary, err), 0) << err.toStdString();
    EXPECT_EQ(rawSummary, csvSummary);

    TForm1 form;
    form.FormCreate({File("tran.bin.raw")});
    EXPECT_TRUE(WaitForLoad(form));
    ExpectShows(form, ReadSpiceRaw(File("tran.bin.raw")));
    EXPECT_EQ(form.Charts.size(), 3);
}

TEST_F(RawInTheWindow, ABrokenRawFileStopsWithItsMessageAndKeepsWhatWasRead)
{
    QFile whole(File("tran.bin.raw"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.raw");
    QFile file(cut);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.left(bytes.size() - 100));
    file.close();

    TForm1 form;
    form.FormCreate({});
    QString message;
    try {
        TTextFile text;
        text.Open(cut);
        form.LoadCSVFile(text);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    }
    EXPECT_TRUE(message.startsWith(cut + ": byte ")) << message.toStdString();
    EXPECT_TRUE(message.contains("points 'No. Points:' says")) << message.toStdString();
    ASSERT_EQ(form.Charts.size(), 3);
    EXPECT_GT(form.VectorSeries[0]->Count(), 100);
    // No colour step after an error, as with text files.
    EXPECT_NE(form.VectorSeries[0]->SeriesColor().rgba(), 0xFF8A2BE2u);

    QByteArray out, err;
    EXPECT_EQ(RunBatch({QStringLiteral("--summary"), cut}, out, err), 1);
    EXPECT_TRUE(out.contains(("\"error\":\"" + message + "\"").toUtf8())) << out.toStdString();
}

TEST_F(RawInTheWindow, DropsReloadAndTheLiveCheckTakeRawFiles)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File("ac.bin.raw"))});
    EXPECT_EQ(FirstDroppableFile(data), File("ac.bin.raw"));

    const std::optional<TTableRead> names = ReadLoadable(File("both.bin.raw"), {});
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->XNames.value(0), QStringLiteral("frequency"));
    EXPECT_EQ(names->YNames.size(), 6);

    TForm1 form;
    form.FormCreate({File("tran.bin.raw")});
    EXPECT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.Charts.size(), 3);
    form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    ExpectShows(form, ReadSpiceRaw(File("tran.bin.raw")));
}

TEST_F(RawInTheWindow, BatchPlotOption)
{
    const struct {
        QStringList arguments;
        int code;
        QByteArray expected;  // in the summary, or on the error stream for wrong arguments
    } cases[] = {
        {{"--summary", File("both.bin.raw")}, 0, "\"bottomTitle\":\"frequency\""},
        {{"--summary", "--plot", "1", File("both.bin.raw")}, 0, "\"title\":[\"v(in) vs time\"]"},
        {{"--summary", "--plot=2", File("both.bin.raw")}, 0, "\"bottomTitle\":\"frequency\""},
        {{"--summary", "--plot=9", File("both.bin.raw")}, 1, "no plot 9: " + File("both.bin.raw").toUtf8() + " holds 2 plots"},
        // --compare reads the same plot of both runs.
        {{"--compare", File("tran.bin.raw"), "--plot", "1", File("both.bin.raw")}, 0, "\"pass\":true}"},
        {{"--compare", File("tran.bin.raw"), "--plot=2", File("both.bin.raw")}, 1, "holds 1 plot\""},
        {{"--plot", "0", File("both.bin.raw")}, 2, "bad plot '0': a number from 1"},
        {{"--plot=x", File("both.bin.raw")}, 2, "bad plot 'x': a number from 1"},
        {{File("both.bin.raw"), "--plot"}, 2, "--plot needs a plot number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QByteArray out, err;
        EXPECT_EQ(RunBatch(c.arguments, out, err), c.code) << err.toStdString();
        EXPECT_TRUE((c.code == 2 ? err : out).contains(c.expected)) << out.toStdString() << err.toStdString();
    }
}

TEST_F(RawInTheWindow, ShiftWithTheSameFileOffersItsPlots)
{
    TForm1 form;
    form.FormCreate({});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QWindow* window = form.windowHandle();
    ASSERT_NE(window, nullptr);
    // Shift is the application's state: never left held for the next test, whatever fails here.
    const std::unique_ptr<QWindow, void (*)(QWindow*)> releaseShift(window, [](QWindow* w) {
        QTest::keyRelease(w, Qt::Key_Shift);
    });
    // A plot list where none is expected is counted and closed, so a fault cannot hang the run.
    int unexpectedLists = 0;
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (auto* list = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            list && list->isVisible()) {
            ++unexpectedLists;
            list->reject();
        }
    });

    // A first File|Load shows the last plot, Shift or not: the file is not shown yet.
    guard.start(50);
    QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
    ChooseInDialog(File("both.bin.raw"));
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.XNames.value(0), QStringLiteral("frequency"));

    EXPECT_EQ(unexpectedLists, 0);

    // File|Load of the file again with Shift held; answer gets the list of plots.
    const auto loadWithShift = [&](const std::function<void(QInputDialog*)>& answer) {
        QTest::keyPress(window, Qt::Key_Shift, Qt::ShiftModifier);
        ChooseInDialog(File("both.bin.raw"));
        OnModal<QInputDialog>(answer);
        form.MenuItemFileLoadClick();
        EXPECT_TRUE(WaitForLoad(form));
        QTest::keyRelease(window, Qt::Key_Shift);
    };

    // Again with Shift held: the list of plots, the last chosen at first; take the first.
    guard.stop();
    QStringList offered;
    loadWithShift([&](QInputDialog* dialog) {
        offered = dialog->comboBoxItems();
        EXPECT_EQ(dialog->textValue(), offered.value(1));
        dialog->setTextValue(offered.value(0));
        dialog->accept();
    });
    EXPECT_EQ(offered, (QStringList{"1. Transient Analysis (4 variables, 231 points)", "2. AC Analysis (4 variables, 21 points)"}));
    ExpectShows(form, ReadSpiceRaw(File("both.bin.raw"), 0));

    // F5 keeps the chosen plot; a File|Load without Shift shows the last one again.
    guard.start(50);
    form.findChild<QAction*>(QStringLiteral("ActionReload"))->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.XNames.value(0), QStringLiteral("time"));
    ChooseInDialog(File("both.bin.raw"));
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.XNames.value(0), QStringLiteral("frequency"));
    EXPECT_EQ(unexpectedLists, 0);
    guard.stop();

    // Cancelling the list loads nothing.
    const QVector<TChart*> before = form.Charts;
    loadWithShift([](QInputDialog* dialog) { dialog->reject(); });
    EXPECT_EQ(form.Charts, before);
    EXPECT_EQ(QApplication::keyboardModifiers(), Qt::NoModifier);
}

}  // namespace
