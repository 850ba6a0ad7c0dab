// The signal browser in a real window, offscreen: Ctrl+F, the tree and its counts, the filter
// and its error, the check boxes on separate and combined panels, Show only matching / Show all,
// a drop onto a panel and onto no panel, and signal sets.
#include "app/plot.h"
#include "batchrun.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "csvfiles.h"
#include "printers.h"
#include "settings_guard.h"
#include "signals/signalmodel.h"
#include "signals/signalsfeature.h"
#include "testfile.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <numeric>

namespace {

// Fixture tests load a CSV with these four columns into a visible TForm1, open the browser with
// Ctrl+F and drive it through its widgets, its model or hand-made drag events. They then check
// which panel, if any, holds each vector. Vectors are addressed by their index in this list: 0 and
// 1 belong to scope x1, 2 and 3 to x2. The last two tests need no browser window: one runs the
// export command with a signal set, the other walks a TSignalModel filled with awkward names.
const QStringList kNames = {"v(x1.a)", "v(x1.b)", "v(x2.a)", "i(v.x2.vin)"};

// Starts each test with one panel per vector, the browser dock visible and its tree built. A
// failed ASSERT in SetUp keeps the test body from running, so the bodies can use form and browser
// unchecked.
class SignalsBrowser : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Column k holds r + 10k, so the five rows of each vector vary and no two vectors are
        // equal.
        const QString path =
            WriteTestFile(m_dir, "ladder.csv", CsvOf(kNames, 5, [](int r, int k) { return r + 10.0 * k; }));
        form = std::make_unique<TForm1>();
        form->FormCreate({path});
        ASSERT_TRUE(WaitForLoad(*form));
        form->resize(1000, 700);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        // The key click below relies on the window's shortcut, which Qt delivers only to an active
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_EQ(form->Charts.size(), 4);
        // Borrowed from the form, so it dangles once TearDown has reset the form.
        browser = &form->Signals();
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(browser->Dock() && browser->Dock()->isVisible());
        // The tree may become ready later than the dock, so events are processed for up to 5
        // seconds. Without the wait a test could read an empty model.
        ASSERT_TRUE(QTest::qWaitFor([&] { return browser->TreeReady(); }, 5000));
    }
    // Destroys the window while the settings guard and the directory with its loaded file still
    // exist.
    void TearDown() override { form.reset(); }

    TSignalModel& Model() const { return browser->Model(); }
    // Null when the vector is on no panel, which is how the tests recognise a hidden one.
    TChart* PanelOf(int k) const { return form->VectorSeries[k]->ParentChart(); }
    // Searches only the direct children of parent and returns the first match; an invalid index
    // means there is none. A nested row therefore needs its scope's index passed in.
    QModelIndex Row(const QString& label, const QModelIndex& parent = {}) const
    {
        for (int r = 0; r < Model().rowCount(parent); ++r) {
            const QModelIndex index = Model().index(r, 0, parent);
            if (index.data().toString() == label)
                return index;
        }
        return {};
    }
    // Passing tick = true turns the vector back on, through the same check state a click would
    // set. The ASSERT leaves only this helper, not the calling test. Pending events are run so
    // that the panels are settled when the caller looks at them.
    void Untick(int k, bool tick = false)
    {
        ASSERT_TRUE(Model().setData(Model().IndexOfVector(k), tick ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
        QCoreApplication::processEvents();
    }
    // The enum value serves as the index in the mode box, so both must keep the same order. Each
    // call also sets the mode, back to Substring when none is given, but leaves the ignore-case
    // box alone.
    void Filter(const QString& text, TFilterMode mode = TFilterMode::Substring)
    {
        browser->ModeBox()->setCurrentIndex(static_cast<int>(mode));
        browser->FilterEdit()->setText(text);
    }

    // Declared first, hence built before the window and destroyed after it.
    const TSettingsGuard m_guard;
    QTemporaryDir m_dir;
    std::unique_ptr<TForm1> form;
    TSignalsFeature* browser{};
};

TEST_F(SignalsBrowser, TreeOfScopesWithCounts)
{
    EXPECT_TRUE(browser->SignalsAction()->isChecked());
    ASSERT_EQ(Model().rowCount(), 2);
    const QModelIndex x1 = Row("x1");
    const QModelIndex x2 = Row("x2");
    ASSERT_TRUE(x1.isValid() && x2.isValid());
    // The second column shows the number of vectors for a scope and, as checked below, the kind of
    // signal for a single vector.
    EXPECT_EQ(Model().index(x1.row(), 1).data().toString(), "2");
    EXPECT_EQ(Model().rowCount(x2), 2);
    // i(v.x2.vin) is filed under x2 as vin, beside v(x2.a); neither the i( nor the inner v. makes
    // a scope of its own.
    const QModelIndex vin = Row("vin", x2);
    ASSERT_TRUE(vin.isValid());
    EXPECT_EQ(Model().index(vin.row(), 1, x2).data().toString(), "branch current");
    EXPECT_EQ(Model().parent(vin), x2);
    EXPECT_EQ(Model().VectorsOf(x2), (std::vector<int>{2, 3}));
    browser->FlatBox()->setChecked(true);
    ASSERT_EQ(Model().rowCount(), 4);
    // The flat list shows full names in file order, so the last row is vector 3.
    EXPECT_EQ(Model().index(3, 0).data().toString(), "i(v.x2.vin)");
}

TEST_F(SignalsBrowser, FilterCountsAndKeepsTheLastGoodMatchOnABadExpression)
{
    Filter("x1");
    EXPECT_EQ(browser->CountLabel()->text(), "2 of 4 match");
    EXPECT_EQ(Model().rowCount(), 1);
    // Matches v(x2.a) and i(v.x2.vin), though neither full name begins with x2.
    Filter("x2.*", TFilterMode::Glob);
    EXPECT_EQ(browser->CountLabel()->text(), "2 of 4 match");
    EXPECT_EQ(Model().Matches(), (std::vector<char>{0, 0, 1, 1}));
    // The unclosed parenthesis makes the expression invalid. The matches checked below are still
    // those of the glob before it.
    Filter("(x2", TFilterMode::RegularExpression);
    // isHidden asks for the label's own flag, so the result does not depend on whether its parents
    // are on screen.
    EXPECT_FALSE(browser->ErrorLabel()->isHidden());
    EXPECT_FALSE(browser->ErrorLabel()->text().isEmpty());
    EXPECT_EQ(Model().Matches(), (std::vector<char>{0, 0, 1, 1}));
    // A valid expression clears the error even if it matches nothing. Case counts here, so X1\.A
    // finds none of the lower-case names.
    Filter("X1\\.A", TFilterMode::RegularExpression);
    EXPECT_TRUE(browser->ErrorLabel()->isHidden());
    EXPECT_EQ(browser->CountLabel()->text(), "0 of 4 match");
    // Ticking the box applies the same text again without an edit, and now v(x1.a) matches.
    browser->IgnoreCaseBox()->setChecked(true);
    EXPECT_EQ(Model().Matches(), (std::vector<char>{1, 0, 0, 0}));
}

TEST_F(SignalsBrowser, HiddenVectorsPanelGoesAndComesBackWhereItWas)
{
    // Kept to show by its address that a neighbouring panel survives the round trip as the same
    // object instead of being rebuilt.
    TChart* third = form->Charts[2];
    Untick(1);
    EXPECT_EQ(form->Charts.size(), 3);
    EXPECT_EQ(PanelOf(1), nullptr);
    EXPECT_EQ(Model().IndexOfVector(1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    // One of the scope's two vectors is still shown, so its box is half checked.
    EXPECT_EQ(Row("x1").data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    Untick(1, true);
    ASSERT_EQ(form->Charts.size(), 4);
    // Back between its old neighbours, not appended at the end.
    EXPECT_EQ(PanelOf(1), form->Charts[1]);
    EXPECT_EQ(form->Charts[2], third);
    EXPECT_EQ(form->Charts[1]->LeftAxis().Title.Caption, "v(x1.b)");
    EXPECT_EQ(Row("x1").data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(SignalsBrowser, APanelClosedWithItsXComesBackWhereItWas)
{
    TChart* third = form->Charts[2];
    // Closed through the panel's own command, so the browser has to notice a change it did not
    // make.
    form->ChartCloseClick(1);
    ASSERT_EQ(form->Charts.size(), 3);
    EXPECT_EQ(Model().IndexOfVector(1).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    Untick(1, true);
    ASSERT_EQ(form->Charts.size(), 4);
    EXPECT_EQ(PanelOf(1), form->Charts[1]);
    EXPECT_EQ(form->Charts[2], third);
}

TEST_F(SignalsBrowser, OnACombinedPanelOnlyTheSeriesGoes)
{
    form->MenuItemGraphCombineClick();
    ASSERT_EQ(form->Charts.size(), 1);
    TChart* combined = form->Charts[0];
    // The panel still holds three other series, so it must stay when this one goes.
    Untick(0);
    EXPECT_EQ(form->Charts.size(), 1);
    EXPECT_EQ(PanelOf(0), nullptr);
    EXPECT_EQ(combined->SeriesCount(), 3);
    Untick(0, true);
    EXPECT_EQ(PanelOf(0), combined);
    // A whole scope off and on again.
    ASSERT_TRUE(Model().setData(Row("x2"), Qt::Unchecked, Qt::CheckStateRole));
    // Checked with no event processing in between: setting a scope's state moves both of its
    // series before setData returns.
    EXPECT_EQ(combined->SeriesCount(), 2);
    ASSERT_TRUE(Model().setData(Row("x2"), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(combined->SeriesCount(), 4);
}

TEST_F(SignalsBrowser, ShowOnlyMatchingThenShowAll)
{
    Filter("x2");
    QTest::mouseClick(browser->ShowOnlyMatchingButton(), Qt::LeftButton);
    EXPECT_EQ(form->Charts.size(), 2);
    EXPECT_EQ(PanelOf(0), nullptr);
    EXPECT_EQ(PanelOf(1), nullptr);
    EXPECT_NE(PanelOf(2), nullptr);
    // Show all acts on the matches only. Vectors 2 and 3 are already shown and the filter adds
    // vector 0, which makes three panels.
    Filter("x1.a");
    QTest::mouseClick(browser->ShowAllButton(), Qt::LeftButton);
    EXPECT_EQ(form->Charts.size(), 3);
    EXPECT_EQ(PanelOf(0), form->Charts[0]);  // its old place
    EXPECT_EQ(PanelOf(1), nullptr);          // not matched: left as it was
    // An empty filter matches everything, so the button now brings back vector 1 too.
    Filter("");
    QTest::mouseClick(browser->ShowAllButton(), Qt::LeftButton);
    EXPECT_EQ(form->Charts.size(), 4);
}

TEST_F(SignalsBrowser, DropAScopeOnAPanelAndOntoTheGridsEdge)
{
    TChart* last = form->Charts[3];
    // Dragging the scope row carries both of its vectors, 0 and 1. The caller owns the returned
    // data.
    std::unique_ptr<QMimeData> data(Model().mimeData({Row("x1")}));
    ASSERT_TRUE(data);
    // geometry() is in the parent's coordinates, as needed for events sent to ClientArea.
    const QPoint at = last->geometry().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ClientArea, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ClientArea, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Panels 0 and 1 lost their only series and went; those of vectors 2 and 3 remain.
    ASSERT_EQ(form->Charts.size(), 2);
    EXPECT_EQ(PanelOf(0), last);
    EXPECT_EQ(PanelOf(1), last);
    EXPECT_EQ(PanelOf(3), last);
    // The title follows vector order, not the order of arrival: vector 3 was here first but is
    // named last.
    EXPECT_EQ(last->LeftAxis().Title.Caption, "v(x1.a) and v(x1.b) and i(v.x2.vin)");
    EXPECT_TRUE(form->VectorSeries[0]->ShowInLegend());

    // Onto the grid's bottom edge, inside a panel: a new last one with the two.
    std::unique_ptr<QMimeData> two(new QMimeData);
    // Encoded by hand because vectors 1 and 2 come from different scopes and different panels.
    two->setData(TSignalModel::MimeType(), TSignalModel::Encode({1, 2}));
    const QPoint edge(form->ClientArea->width() / 2, form->ClientArea->height() - 3);
    // Makes sure a chart lies under the point, so the drop really tests that the edge takes
    // precedence over the panel.
    ASSERT_NE(qobject_cast<TChart*>(form->ClientArea->childAt(edge)), nullptr);
    QDragEnterEvent enterEdge(edge, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ClientArea, &enterEdge);
    QDropEvent onEdge(edge, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form->ClientArea, &onEdge);
    ASSERT_EQ(form->Charts.size(), 2);  // the panel of 2 was left empty and went
    EXPECT_EQ(PanelOf(1), form->Charts[1]);
    EXPECT_EQ(PanelOf(2), form->Charts[1]);
    // The panel that was last is now first: the one before it went and the new one was added after
    // it.
    EXPECT_EQ(PanelOf(0), last);
    EXPECT_EQ(form->Charts[1]->LeftAxis().Title.Caption, "v(x1.b) and v(x2.a)");
    EXPECT_EQ(last->LeftAxis().Title.Caption, "v(x1.a) and i(v.x2.vin)");
}

// The panels take the browser's drops; a file dropped on a panel still reaches the window.
TEST_F(SignalsBrowser, AFileDroppedOnAPanelStillLoads)
{
    const QString other = WriteTestFile(m_dir, "other.csv", CsvOf({"v(y)"}, 3, [](int r, int) { return r; }));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(other)});
    TChart* panel = form->Charts[0];
    // In the panel's own coordinates, since this time the events are sent to the panel and not to
    // ClientArea.
    const QPoint at = panel->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    // The window loads a dropped file once the drop has been answered.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->YNames == QStringList{"v(y)"}; }, 10000));
    // Lets the load finish before TearDown destroys the window.
    EXPECT_TRUE(WaitForLoad(*form));
}

TEST_F(SignalsBrowser, FilterModeCaseAndFlatListAreRemembered)
{
    browser->ModeBox()->setCurrentIndex(static_cast<int>(TFilterMode::Glob));
    browser->IgnoreCaseBox()->setChecked(true);
    browser->FlatBox()->setChecked(true);
    // Created while the first window is still open, so the choices must be stored as they are made
    // and not when a window closes.
    TForm1 next;
    next.FormCreate({});
    next.Signals().ShowBrowser(true);
    EXPECT_EQ(next.Signals().ModeBox()->currentIndex(), static_cast<int>(TFilterMode::Glob));
    EXPECT_TRUE(next.Signals().IgnoreCaseBox()->isChecked());
    EXPECT_TRUE(next.Signals().FlatBox()->isChecked());
    // The restored check box has to reach the model too, not just show the right state.
    EXPECT_TRUE(next.Signals().Model().Flat());
}

TEST_F(SignalsBrowser, SignalSetsSaveTheShownAndLoadNamesOrPatterns)
{
    Untick(2);
    const QString saved = m_dir.filePath("shown.txt");
    ASSERT_TRUE(browser->SaveSignalSet(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One full name per line in vector order, without the hidden v(x2.a).
    EXPECT_EQ(file.readAll(), "v(x1.a)\nv(x1.b)\ni(v.x2.vin)\n");

    // The line starting with # is skipped and x1.* is taken as a pattern. Loading replaces what is
    // shown: vector 3 was visible and goes.
    const QString set = WriteTestFile(m_dir, "set.txt", "# the first scope\nx1.*\n");
    ASSERT_TRUE(browser->LoadSignalSet(set));
    EXPECT_EQ(form->Charts.size(), 2);
    EXPECT_NE(PanelOf(0), nullptr);
    EXPECT_NE(PanelOf(1), nullptr);
    EXPECT_EQ(PanelOf(3), nullptr);
    // The saved names bring vector 3 back, while vector 2, absent from the file, stays hidden.
    ASSERT_TRUE(browser->LoadSignalSet(saved));
    EXPECT_EQ(form->Charts.size(), 3);
    EXPECT_NE(PanelOf(3), nullptr);
    EXPECT_FALSE(browser->LoadSignalSet(m_dir.filePath("missing.txt")));
}

// The batch command draws only the set's vectors; a set it cannot read is an error.
TEST(SignalsBatch, DrawsOnlyTheSetsVectors)
{
    QTemporaryDir dir;
    const QString csv = WriteTestFile(dir, "ladder.csv", CsvOf(kNames, 5, [](int r, int k) { return r * k; }));
    // The set lists x2 first, yet the panels below come in the order of the CSV columns.
    const QString set = WriteTestFile(dir, "set.txt", "x2.*\nv(x1.a)\n");
    const BatchRun run = RunExport({"--summary", "--signals", set, csv});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const QJsonArray panels = FirstJsonLine(run).value("panels").toArray();
    QStringList titles;
    for (const QJsonValue& panel : panels)
        titles.append(panel.toObject().value("leftTitle").toString());
    EXPECT_EQ(titles, (QStringList{"v(x1.a)", "v(x2.a)", "i(v.x2.vin)"}));
    // The option is also accepted with an equals sign, and -c puts the three chosen vectors on one
    // panel with a joined title.
    const BatchRun combined = RunExport({"--summary", "-c", "--signals=" + set, csv});
    ASSERT_EQ(combined.code, 0) << combined.err.constData();
    const QJsonArray one = FirstJsonLine(combined).value("panels").toArray();
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].toObject().value("leftTitle").toString(), "v(x1.a) and v(x2.a) and i(v.x2.vin)");

    const BatchRun missing = RunExport({"--summary", "--signals", dir.filePath("none.txt"), csv});
    // The failure shows in the exit code and also as a JSON line naming the file.
    EXPECT_EQ(missing.code, 1);
    EXPECT_TRUE(FirstJsonLine(missing).value("error").toString().contains("none.txt"));
}

// Hostile names: every vector is a row somewhere in the tree and in the flat list, once; a name
// of a megabyte is shown cut, whole in what a drag carries.
TEST(SignalModel, EveryNameIsARowOnce)
{
    // Empty, unbalanced and dots-only names, and one name given twice: none may be dropped or
    // merged.
    QStringList names = {"", "v(x1.a", "...", "v(x1.a)", "v()", "x1..b", ":/.", "v(x1.a)"};
    // 1 << 20 is 1048576 characters. This is vector 8, which the drag at the end uses.
    names.append(QStringLiteral("v(x1.") + QString(1 << 20, QLatin1Char('n')) + QStringLiteral(")"));
    names.append(QString(1 << 20, QLatin1Char('.')));
    for (int k = 0; k < 1000; ++k)
        names.append(QStringLiteral("v(x2.same)"));
    TSignalModel model;
    model.SetTree(std::make_shared<const TSignalTree>(BuildSignalTree(names)), names);
    for (const bool flat : {false, true}) {
        model.SetFlat(flat);
        std::vector<int> seen;
        // An explicit stack walks the rows, so a deeply nested tree cannot exhaust the call stack
        // here.
        std::vector<QModelIndex> stack;
        for (int r = 0; r < model.rowCount(); ++r)
            stack.push_back(model.index(r, 0));
        while (!stack.empty()) {
            const QModelIndex index = stack.back();
            stack.pop_back();
            EXPECT_LE(index.data().toString().size(), 257);
            // A row without children must stand for exactly one vector. Scope rows are not
            // collected, as their vectors would be counted again.
            if (model.rowCount(index) == 0) {
                const std::vector<int> vectors = model.VectorsOf(index);
                ASSERT_EQ(vectors.size(), 1u);
                seen.push_back(vectors[0]);
                EXPECT_TRUE(!flat || !model.parent(index).isValid());
            }
            for (int r = 0; r < model.rowCount(index); ++r)
                stack.push_back(model.index(r, 0, index));
        }
        // After sorting, equality with 0 to 1009 proves at once that no vector is missing and none
        // appears twice.
        std::sort(seen.begin(), seen.end());
        std::vector<int> all(static_cast<std::size_t>(names.size()));
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(seen, all) << (flat ? "flat" : "tree");
    }
    std::unique_ptr<QMimeData> data(model.mimeData({model.IndexOfVector(8)}));
    ASSERT_TRUE(data);
    EXPECT_EQ(TSignalModel::Decode(data->data(TSignalModel::MimeType())), std::vector<int>{8});
}

}  // namespace
