// Saved views: the JSON read back as written, bad files refused with their reason, a newer
// version's keys listed, and on the window a view saved and applied again to the same file
// (same panels, same pixels) and to a file whose vectors were renamed (the names it lacks).
#include "app/batch.h"
#include "app/computed.h"
#include "app/measstatements.h"
#include "app/notebar.h"
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"
#include "csvfiles.h"
#include "export/windowpicture.h"
#include "cursors/cursorsfeature.h"
#include "cursors/cursortool.h"
#include "comparison/comparebands.h"
#include "panels/panelmenu.h"
#include "runs/runset.h"
#include "runsview/runsdock.h"
#include "runsview/runsview.h"
#include "settings_guard.h"
#include "spectra/spectrumfeature.h"
#include "spectra/spectrumpanel.h"
#include "testfile.h"
#include "views/savedview.h"
#include "views/viewsfeature.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks saved views from the JSON text up to whole windows and the batch exporter. The JSON tests
// call the reader and writer alone; the window tests lay out a TViewWindow, usually with
// Rearrange, save its view, and apply it to a fresh window. CaptureView then turns the new window
// back into a view, which is compared as JSON text, with the painted pixels beside it where the
// data is the same. Windows of a round trip live one after the other, because each one empties the
// shared settings when it is made and when it goes, so what the second window shows comes from the
// view file.
TSavedView RichView()
{
    TSavedView view;
    view.logX = true;
    view.engineering = true;
    view.linkX = true;
    view.black = true;
    // The two panels differ on purpose: the first has its vectors out of alphabetical order, a
    // zoom and a style, the second has neither zoom nor style. The tiny 3.0e-9 also tests the
    // number format: written with six fixed decimals it would read back as 0.
    view.panels = {{{"b", "a"}, true, true, TSavedRange{0.25, 1.5, -2.0, 3.0e-9}, false, 3,
                    {{"a", "#ff8000", 3, int(Qt::DashDotLine), true}}},
                   {{"c"}, false, false, std::nullopt, true, 4, {}}};
    // One cursor set and the other absent, so the reader has to keep "no cursor" apart from a
    // cursor at 0.
    view.cursorA = 0.125;
    view.cursorB = std::nullopt;
    view.computed = {{"s", "a+b"}};
    view.meas = QStringLiteral(".meas tran m1 MAX a\n");
    view.runs = TSavedRuns{{"run 3"}, {"run 2", "run 4"}, true, true, {5, 50, 95}, "r1"};
    // The first spectrum spells out its settings, while the second gives only vector, from and to
    // and leaves the rest at the defaults, so both forms go through one list.
    view.spectra = {TSavedSpectrum{"a", 0.5, 1.5, true, "kaiser", 8.5, 4096, 1e3, 9, false, true, 2},
                    TSavedSpectrum{"c", 0.0, 2.0}};
    return view;
}

TEST(SavedViewJson, ReadsBackWhatItWrote)
{
    // The default view covers the optional parts being absent, RichView() their being present.
    for (const TSavedView& view : {TSavedView{}, RichView()}) {
        // The list passed as the second argument must change neither the view read back nor the
        // list of unknown keys, as the two checks below require.
        const TSavedViewReading reading = ReadSavedView(WriteSavedView(view, {"gone"}));
        ASSERT_TRUE(reading.view) << reading.error.toStdString();
        EXPECT_EQ(*reading.view, view);
        EXPECT_TRUE(reading.unknown.isEmpty()) << reading.unknown.join(' ').toStdString();
    }
}

// A higher version is no error in itself: known keys are taken and each unknown one is reported by
// its full path, with the index for list entries, as in panels[0].colour.
TEST(SavedViewJson, ANewerVersionIsReadAsFarAsKnownAndTheRestListed)
{
    const TSavedViewReading reading = ReadSavedView(R"({"version": 2, "options": {"logX": true, "unitAxes": true},
        "panels": [{"vectors": ["a"], "colour": "red"}], "runs": {"count": 3}, "spectra": [{"vector": "a", "from": 0,
        "to": 1, "detrend": true}], "follow": true})");
    ASSERT_TRUE(reading.view) << reading.error.toStdString();
    EXPECT_TRUE(reading.view->logX);
    ASSERT_EQ(reading.view->panels.size(), 1);
    EXPECT_EQ(reading.view->panels[0].vectors, QStringList{"a"});
    // Sorted before comparing, so the test does not depend on the order in which the reader meets
    // the keys.
    QStringList unknown = reading.unknown;
    unknown.sort();
    EXPECT_EQ(unknown, (QStringList{"follow", "options.unitAxes", "panels[0].colour", "runs.count", "spectra[0].detrend"}));
    // A "runs" object whose only key is unknown still counts as present: the optional is set and
    // holds the defaults, which differs from a view without "runs".
    ASSERT_TRUE(reading.view->runs);
    EXPECT_EQ(*reading.view->runs, TSavedRuns{});
    ASSERT_EQ(reading.view->spectra.size(), 1);
    EXPECT_EQ(reading.view->spectra[0], (TSavedSpectrum{"a", 0.0, 1.0}));
}

// Each row has one fault, with the keys around it valid, so that the reason found is the one
// meant: the row with the dash "wavy" has a good colour, for instance. A required key that is
// absent, such as zoom.xMax or a spectrum's from, is reported by path just like one of the wrong
// kind. Ranges count too: width 11 and percentile 101 are refused.
TEST(SavedViewJson, BadFilesAreRefusedWithTheirReason)
{
    const struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {"time,a\n0,1\n", "not JSON"},
        {"[1, 2]", "no view"},
        {R"({"panels": []})", "no view"},
        {R"({"version": 0})", "version 0 is not one"},
        {R"({"version": 1.5})", "version 1.5 is not one"},
        {R"({"version": "one"})", "version \"one\" is not one"},
        {R"({"version": 1, "panels": {"vectors": []}})", "\"panels\" is not of the kind"},
        {R"({"version": 1, "panels": [{"vectors": [1]}]})", "\"panels[0].vectors[0]\" is not"},
        {R"({"version": 1, "options": {"scheme": "green"}})", "\"options.scheme\" is not"},
        {R"({"version": 1, "panels": [{"zoom": {"xMin": 0}}]})", "\"panels[0].zoom.xMax\" is not"},
        {R"({"version": 1, "panels": [{"legend": {"place": "middle"}}]})", "\"panels[0].legend.place\" is not"},
        {R"({"version": 1, "panels": [{"styles": [{"vector": "a", "colour": "#ff0000", "dash": "wavy"}]}]})",
         "\"panels[0].styles[0].dash\" is not"},
        {R"({"version": 1, "panels": [{"styles": [{"vector": "a", "colour": "#000000", "width": 11}]}]})",
         "\"panels[0].styles[0].width\" is not"},
        {R"({"version": 1, "panels": [{"styles": [{"vector": "a", "colour": "rouge"}]}]})",
         "\"panels[0].styles[0].colour\" is not"},
        {R"({"version": 1, "runs": {"percentiles": [50, 101]}})", "\"runs.percentiles[1]\" is not"},
        {R"({"version": 1, "runs": {"hidden": "run 2"}})", "\"runs.hidden\" is not"},
        {R"({"version": 1, "spectra": [{"vector": "a", "from": 0, "to": 1, "window": "hamming"}]})",
         "\"spectra[0].window\" is not"},
        {R"({"version": 1, "spectra": [{"vector": "a", "from": 0, "to": 1, "periods": "even"}]})",
         "\"spectra[0].periods\" is not"},
        {R"({"version": 1, "spectra": [{"vector": "a", "to": 1}]})", "\"spectra[0].from\" is not"},
    };
    for (const auto& c : cases) {
        const TSavedViewReading reading = ReadSavedView(c.json);
        EXPECT_FALSE(reading.view) << c.json;
        // Only a part of the message is compared, so its wording around the path or the version
        // may change without breaking the test.
        EXPECT_TRUE(reading.error.contains(QString::fromUtf8(c.reason))) << c.json << ": " << reading.error.toStdString();
    }
}

// An exact match wins even when an earlier name matches without regard to case: v(OUT) gives 1,
// not 0. V(OUT) has no exact match, so the first name equal but for case is taken, index 0. A name
// found neither way gives -1.
TEST(SavedViewNames, ExactFirstThenIgnoringCase)
{
    const QStringList names{"V(out)", "v(OUT)", "i(r1)"};
    EXPECT_EQ(FindVectorName(names, "v(OUT)"), 1);
    EXPECT_EQ(FindVectorName(names, "V(OUT)"), 0);
    EXPECT_EQ(FindVectorName(names, "I(R1)"), 2);
    EXPECT_EQ(FindVectorName(names, "i(r2)"), -1);
}

// A window at a fixed size with a file loaded as at start-up.
struct TViewWindow {
    // Declared before form on purpose: members are built in order and destroyed in reverse, so the
    // settings are emptied before the form is built and again after it is gone, including whatever
    // it stored while closing.
    TSettingsGuard settings;
    TForm1 form;
    // The file is the last argument, as on the command line.
    explicit TViewWindow(const QStringList& arguments)
    {
        // The size is set before the window is shown and is the same in every TViewWindow;
        // comparing pixels between two windows depends on that.
        form.resize(900, 700);
        form.show();
        // EXPECT rather than ASSERT, since a fatal assertion returns from its function and cannot
        // be used in a constructor. A failure here is recorded and the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.FormCreate(arguments);
        EXPECT_TRUE(WaitForLoad(form));
        // Runs what the end of the load has left in the event queue, so the test starts from a
        // settled window.
        QApplication::processEvents();
    }
    explicit TViewWindow(const QString& path) : TViewWindow(QStringList{path}) {}
    TChart* PanelOf(const QString& name)
    {
        // YNames and VectorSeries run in parallel, so the index of a name is also that of its
        // series. The match is case-sensitive, and an unknown name gives null.
        const qsizetype k = form.YNames.indexOf(name);
        return k >= 0 ? form.VectorSeries[k]->ParentChart() : nullptr;
    }
    QImage Pixels()
    {
        // Pending layout and paint events run first, or the picture could show a state from before
        // the last change.
        QApplication::processEvents();
        return form.ClientArea->grab().toImage();
    }
};

// Vector k at row r is (k + 1) * (r % 9) - 0.5 * k, a sawtooth with a slope and offset of its own
// per vector, so no two look alike. At row 10 the second vector (k = 1) is 2 * 1 - 0.5 = 1.5. The
// 40 rows run from time 0 to 3.9.
QByteArray FourVectors(const QStringList& names)
{
    return CsvOf(names, 40, [](int r, int k) { return (k + 1) * (r % 9) - 0.5 * k; });
}

// Panels rearranged in every way a view keeps: two vectors on one panel, one reversed, one
// closed, panels reordered, a zoom, log Y, cursors, the options, a computed vector.
void Rearrange(TViewWindow& w)
{
    // The order of the steps matters: the computed vector must exist before vin can move to its
    // panel, and the list for Reorder is read only after a panel is closed and a trace moved.
    // Panel indexes are looked up right where they are used, since these steps shift them. The
    // function returns void because ASSERT_TRUE needs that; a failed one leaves only this
    // function, not the test that called it.
    TForm1& form = w.form;
    form.ComputedVectors().Add(QStringLiteral("twice"), QStringLiteral("2*vin"));
    form.findChild<QAction*>(QStringLiteral("MenuItemViewEngineering"))->trigger();
    form.MenuItemGraphBlackClick();
    form.ChartCloseClick(form.Panels().IndexOf(w.PanelOf(QStringLiteral("iload"))));
    form.m_panelMenu->MoveTrace(form.VectorSeries[form.YNames.indexOf(QStringLiteral("vin"))], w.PanelOf(QStringLiteral("twice")));
    TChart* vout = w.PanelOf(QStringLiteral("vout"));
    QVector<TChart*> order = form.Panels().Charts();
    // Putting vout last leaves vctl, then twice with vin, then vout, the order the tests expect in
    // the saved view.
    order.removeOne(vout);
    order.append(vout);
    ASSERT_TRUE(form.Panels().Reorder(order));
    form.Panels().Arrange();  // as a drag of a panel does
    form.ReverseChart(form.Panels().IndexOf(w.PanelOf(QStringLiteral("vctl"))));
    // The limits are x from 0.5 to 2.5 and y from -1 to 4, the order in which TSavedRange holds
    // them too.
    form.m_panelMenu->SetRanges(vout, 0.5, 2.5, -1.0, 4.0);
    form.m_panelMenu->SetLegend(w.PanelOf(QStringLiteral("twice")), true, TLegendPlace::BottomLeft);
    // As Trace style… leaves a trace.
    TFastLineSeries* vin = form.VectorSeries[form.YNames.indexOf(QStringLiteral("vin"))];
    // Red 0x12, green 0x80 and blue 0xf0 are saved as the text #1280f0.
    vin->SetSeriesColor(QColor(0x12, 0x80, 0xf0));
    vin->SetStyledPenWidth(3);
    vin->SetLinePenWidth(3);
    vin->SetLinePenStyle(Qt::DashLine);
    vin->SetSampleMarkers(true);
    form.Cursors()->Tool().Set(TCursorTool::A, 1.0);
    form.Cursors()->Tool().Set(TCursorTool::B, 3.0);
    // The measurement belongs to the view as its statement text, not its result, so applying the
    // view has to compute it again.
    form.MeasStatements().RunText(QStringLiteral(".meas tran top MAX vout\n"));
    QApplication::processEvents();
}

TEST(SavedViewWindow, SavedAndAppliedToTheSameFileGivesTheSamePanelsAndPixels)
{
    QTemporaryDir dir;
    const QString data = WriteTestFile(dir, "run.csv", FourVectors({"vin", "vout", "vctl", "iload"}));
    const QString viewFile = dir.filePath(QStringLiteral("view.json"));
    TSavedView saved;
    QImage before;
    QString measured;
    {
        TViewWindow w(data);
        Rearrange(w);
        // The view, the file, the picture and the measured table are all taken from the same
        // settled window, which closes at the end of this block so that its settings are gone
        // before the next one opens.
        saved = CaptureView(w.form.ViewsHost());
        ASSERT_TRUE(w.form.Views().SaveTo(viewFile));
        before = w.Pixels();
        measured = w.form.MeasStatements().TabSeparated();
    }
    // vout is vector 1 of the file, so it peaks where r % 9 is 8: 2 * 8 - 0.5 = 15.5.
    EXPECT_TRUE(measured.contains(QStringLiteral("top\t15.5"))) << measured.toStdString();
    // Four vectors and the computed one would fill five panels; iload's was closed and vin shares
    // the panel of twice, which leaves three.
    ASSERT_EQ(saved.panels.size(), 3);
    EXPECT_EQ(saved.panels[0].vectors, (QStringList{"vctl"}));
    EXPECT_TRUE(saved.panels[0].reversed);
    EXPECT_EQ(saved.panels[1].vectors, (QStringList{"twice", "vin"}));
    EXPECT_EQ(saved.panels[2].vectors, (QStringList{"vout"}));
    EXPECT_EQ(saved.panels[2].zoom, (TSavedRange{0.5, 2.5, -1.0, 4.0}));
    EXPECT_EQ(saved.panels[1].legendPlace, int(TLegendPlace::BottomLeft));
    EXPECT_EQ(saved.panels[1].styles, (QVector<TSavedStyle>{{"vin", "#1280f0", 3, int(Qt::DashLine), true}}));
    EXPECT_EQ(saved.cursorA, 1.0);
    EXPECT_TRUE(saved.black && saved.engineering && !saved.logX);
    EXPECT_EQ(saved.computed, (QList<QPair<QString, QString>>{{"twice", "2*vin"}}));
    EXPECT_EQ(saved.meas, QStringLiteral(".meas tran top MAX vout\n"));

    // File|Apply view… on the file shown, and zintra --view VIEW FILE at start-up.
    for (const bool atStartup : {false, true}) {
        // The two ways must agree: at start-up the view is applied as part of the load the
        // constructor waits for, otherwise by ApplyFrom once the file is shown.
        TViewWindow w(atStartup ? QStringList{"--view", viewFile, data} : QStringList{data});
        if (!atStartup)
            ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
        // Compared as JSON text, so that a failure prints both views in readable form.
        EXPECT_EQ(WriteSavedView(CaptureView(w.form.ViewsHost())).toStdString(), WriteSavedView(saved).toStdString())
            << "at start-up: " << atStartup;
        // An empty note means that the file lacked nothing the view names.
        EXPECT_EQ(w.form.Notes().Text(), QString());
        EXPECT_EQ(w.form.MeasStatements().TabSeparated(), measured);
        EXPECT_EQ(w.Pixels(), before) << "at start-up: " << atStartup;
    }
    // Applied again over itself (a reversed panel, grouped traces, a closed vector): unchanged.
    TViewWindow w(data);
    // The window already has the vector twice and a reversed vctl, so applying must set the state
    // and not add to it: a second twice or a second reversal would show up in the captured view.
    Rearrange(w);
    ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
    EXPECT_EQ(WriteSavedView(CaptureView(w.form.ViewsHost())).toStdString(), WriteSavedView(saved).toStdString());
    EXPECT_EQ(w.Pixels(), before);
}

TEST(SavedViewWindow, AppliedToARenamedVectorListsWhatTheFileLacks)
{
    QTemporaryDir dir;
    const QString viewFile = dir.filePath(QStringLiteral("view.json"));
    {
        TViewWindow w(WriteTestFile(dir, "first.csv", FourVectors({"vin", "vout", "vctl", "iload"})));
        Rearrange(w);
        ASSERT_TRUE(w.form.Views().SaveTo(viewFile));
    }
    // vout is now vout2, vctl differs in case only, so it is found; "twice" cannot be computed
    // from a file without vin.
    TViewWindow w(WriteTestFile(dir, "second.csv", FourVectors({"VIN_X", "vout2", "VCTL", "iload"})));
    // Missing vectors do not make applying fail; they are told in the note, and the rest of the
    // view is applied.
    ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
    const TSavedView applied = CaptureView(w.form.ViewsHost());
    // Only vctl's panel is left: the other two lose every vector they had. iload is in the file
    // but was closed in the view, so it gets no panel either.
    ASSERT_EQ(applied.panels.size(), 1);
    // The captured view carries the name as this file spells it, not as the view does.
    EXPECT_EQ(applied.panels[0].vectors, QStringList{"VCTL"});
    EXPECT_TRUE(applied.panels[0].reversed);
    const QString note = w.form.Notes().Text();
    EXPECT_FALSE(note.contains(QStringLiteral("vctl"), Qt::CaseInsensitive)) << note.toStdString();
    // twice is listed with the truly absent names, because without vin it could not be made; the
    // next check looks for the separate line that gives its formula.
    EXPECT_TRUE(note.contains(QStringLiteral("The view names vectors this file lacks: twice, vin, vout"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("Computed vector twice = 2*vin not made"))) << note.toStdString();
}

// The view names one panel and says nothing of spectra, so the panels of the other vectors go
// while the spectrum panel, which belongs to no panel entry of the view, has to stay.
TEST(SavedViewWindow, ASpectrumPanelStaysWhenAViewIsApplied)
{
    QTemporaryDir dir;
    const QString data = WriteTestFile(dir, "run.csv", FourVectors({"vin", "vout", "vctl", "iload"}));
    const QString viewFile = WriteTestFile(dir, "view.json", R"({"version": 1, "panels": [{"vectors": ["vout"]}]})");
    TViewWindow w(data);
    QString error;
    TSpectrumRequest request;
    request.Vector = QStringLiteral("vin");
    request.From = 0.0;
    // The range covers the whole file, whose last row is at 39 * 0.1 = 3.9.
    request.To = 3.9;
    TChart* spectrum = w.form.Spectrum().Panels()->Open(request, error);
    ASSERT_TRUE(spectrum) << error.toStdString();
    ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
    QApplication::processEvents();
    // One panel for vout and one for the spectrum; vout comes first, as the last check requires.
    ASSERT_EQ(w.form.Panels().Count(), 2);
    EXPECT_EQ(w.form.Spectrum().Panels()->Count(), 1);
    EXPECT_TRUE(w.form.Panels().Contains(w.form.Spectrum().Panels()->Chart(0)));
    EXPECT_EQ(w.PanelOf(QStringLiteral("vout")), w.form.Panels().Charts()[0]);
}

// Three runs of one transient appended in a raw file, as ngspice writes them: run r has
// v(a) = sin(2 pi 8 x) + r and v(b) = 10 r - x at 64 points from 0 to 1.
QByteArray ThreeRuns()
{
    // Each run is a complete plot with its own header, one after the other in the same text. The
    // offsets keep the runs apart: at the last point x is 63 / 63 = 1, so v(b) ends at -1, 9 and
    // 19.
    QByteArray text;
    for (int r = 0; r < 3; ++r) {
        text += "Title: runs\nDate: today\nPlotname: Transient Analysis\nFlags: real\nNo. Variables: 3\n"
                "No. Points: 64\nVariables:\n\t0\ttime\ttime\n\t1\tv(a)\tvoltage\n\t2\tv(b)\tvoltage\nValues:\n";
        for (int p = 0; p < 64; ++p) {
            const double x = p / 63.0;
            // In the text form of a raw file a point is its number and time on one line, then each
            // further value on a line of its own after a tab.
            text += QByteArray::number(p) + "\t" + QByteArray::number(x, 'g', 17) + "\n\t" +
                    QByteArray::number(std::sin(2 * M_PI * 8 * x) + r, 'g', 17) + "\n\t" +
                    QByteArray::number(10.0 * r - x, 'g', 17) + "\n";
        }
    }
    return text;
}

// The runs' settings (a run hidden, one highlighted, envelope and bands with their percentiles)
// and a spectrum panel, saved and applied to a new window of the same file: the same view
// again, the spectrum panel made once even when the view is applied twice.
TEST(SavedViewWindow, RunSettingsAndSpectrumPanelsComeBack)
{
    QTemporaryDir dir;
    const QString data = WriteTestFile(dir, "runs.raw", ThreeRuns());
    // Nothing passes this path on: the table is found by its name beside runs.raw. It has a header
    // and one value per run, and its column r1 is what the runs can be coloured by below.
    WriteTestFile(dir, "runs.params.csv", "r1\n3k\n1k\n2k\n");
    const QString viewFile = dir.filePath(QStringLiteral("view.json"));
    TSavedView saved;
    {
        TViewWindow w(data);
        ASSERT_TRUE(w.form.FileRuns());
        ASSERT_EQ(w.form.FileRuns()->Runs.size(), 3u);
        TCompareBands& bands = w.form.CompareBands();
        bands.SetPercentiles({10, 90});
        bands.EnvelopeAction()->setChecked(true);
        bands.BandsAction()->setChecked(true);
        // Must come before Dock() is dereferenced below, since this click is what opens the runs
        // table.
        w.form.RunsView().MenuItemToolsRunsClick();
        TRunsDock& dock = *w.form.RunsView().Dock();
        // Unchecking the box of the third run hides it. Another row is selected next, so that a
        // mix-up of hidden and highlighted runs cannot go unseen.
        ASSERT_TRUE(dock.Model().setData(dock.Model().index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
        // The table shows the proxy, whose rows may be in another order than the model's, so the
        // model's index has to be mapped before it is selected.
        dock.Table()->selectionModel()->select(dock.Proxy()->mapFromSource(dock.Model().index(1, 0)),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // If the r1 entry were absent, findText would give -1 and the box would have no choice;
        // the check of ColourBy() that follows catches that.
        dock.ColourByBox()->setCurrentIndex(dock.ColourByBox()->findText(QStringLiteral("r1")));
        ASSERT_EQ(dock.ColourBy(), QStringLiteral("r1"));
        TSpectrumRequest request;
        request.Vector = QStringLiteral("v(a)");
        request.From = 0.0;
        request.To = 1.0;
        request.Options.Spectrum.Window.Kind = spectrum::TWindowKind::BlackmanHarris4;
        request.Options.Spectrum.Harmonics = 3;
        request.Options.Points = 64;
        QString error;
        ASSERT_TRUE(w.form.Spectrum().Panels()->Open(request, error)) << error.toStdString();
        QApplication::processEvents();
        saved = CaptureView(w.form.ViewsHost());
        ASSERT_TRUE(w.form.Views().SaveTo(viewFile));
    }
    ASSERT_TRUE(saved.runs);
    EXPECT_TRUE(saved.runs->envelope && saved.runs->bands);
    EXPECT_EQ(saved.runs->percentiles, (QVector<double>{10, 90}));
    EXPECT_EQ(saved.runs->colourBy, QStringLiteral("r1"));
    ASSERT_EQ(saved.runs->hidden.size(), 1);
    ASSERT_EQ(saved.runs->highlighted.size(), 1);
    EXPECT_NE(saved.runs->hidden, saved.runs->highlighted);
    ASSERT_EQ(saved.spectra.size(), 1);
    // The fields follow the request above: v(a) from 0 to 1, the window under its name in the
    // JSON, 64 points and 3 harmonics. The zeros and the false are settings the request left
    // alone.
    EXPECT_EQ(saved.spectra[0], (TSavedSpectrum{"v(a)", 0.0, 1.0, false, "blackman-harris", 0.0, 64, 0.0, 3}));

    TViewWindow w(data);
    // The second pass applies the view to a window that already shows it: a spectrum panel added
    // again would make the count 2.
    for (int times = 1; times <= 2; ++times) {
        SCOPED_TRACE(times);
        ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
        QApplication::processEvents();
        EXPECT_EQ(WriteSavedView(CaptureView(w.form.ViewsHost())).toStdString(), WriteSavedView(saved).toStdString());
        EXPECT_EQ(w.form.Spectrum().Panels()->Count(), 1);
        EXPECT_EQ(w.form.Notes().Text(), QString());
    }
}

// The whole view is compared before and after, so a refused file must leave no part of itself
// behind. The error names the file as well as the reason, and a file that cannot be opened has a
// message of its own.
TEST(SavedViewWindow, AViewThatCannotBeReadChangesNothing)
{
    QTemporaryDir dir;
    TViewWindow w(WriteTestFile(dir, "run.csv", FourVectors({"vin", "vout", "vctl", "iload"})));
    const TSavedView before = CaptureView(w.form.ViewsHost());
    const TViewFileResult result = ApplyViewFile(w.form.ViewsHost(), WriteTestFile(dir, "bad.json", R"({"version": -3})"));
    EXPECT_TRUE(result.error.contains(QStringLiteral("bad.json: The view's version -3 is not one"))) << result.error.toStdString();
    EXPECT_EQ(CaptureView(w.form.ViewsHost()), before);
    EXPECT_TRUE(ApplyViewFile(w.form.ViewsHost(), dir.filePath("absent.json")).error.startsWith("Cannot open view"));
}

// A file that cannot be opened reads as empty, so two absent files would compare equal; a caller
// has to check for content or for a successful write itself.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zintra-export --view writes the PNG, PDF and SVG files Output writes for the view applied in
// the window at the same size, byte for byte; it lists what the file lacks on its first line.
TEST(SavedViewBatch, WritesTheFilesOutputWritesInTheWindow)
{
    QTemporaryDir dir;
    const QString data = WriteTestFile(dir, "run.csv", FourVectors({"vin", "vout", "vctl", "iload"}));
    const QString viewFile = dir.filePath(QStringLiteral("view.json"));
    {
        TViewWindow w(data);
        Rearrange(w);
        ASSERT_TRUE(w.form.Views().SaveTo(viewFile));
    }
    // Both sides use the same file names in folders of their own, so a path in one becomes its
    // partner in the other by swapping the folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("window")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("batch")));
    TViewWindow w(data);
    ASSERT_TRUE(w.form.Views().ApplyFrom(viewFile));
    QApplication::processEvents();
    // The batch run gets the size of the client area, not of the window, because that is the area
    // the pictures are laid out in.
    const QSize size = w.form.ClientArea->size();
    const auto in = [&](const char* folder, const char* name) { return dir.filePath(QStringLiteral("%1/%2").arg(folder, name)); };
    // The writers return an error text, empty on success. The 2 has to match what the batch run
    // uses when its arguments do not set it, or the PNG bytes would differ.
    ASSERT_EQ(picture::WriteGridPng(w.form.PictureGrid(), in("window", "w.png"), 2), QString());
    ASSERT_EQ(picture::WriteGridPdf(w.form.PictureGrid(), in("window", "w.pdf")), QString());
    const QStringList windowSvg = w.form.WriteAllChartsSVG(in("window", "p.svg"));
    // One SVG file per panel, and the view has three.
    ASSERT_EQ(windowSvg.size(), 3);

    QByteArray out;
    QByteArray err;
    ASSERT_EQ(RunBatch({"--view", viewFile, "--size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "--png",
                        in("batch", "w.png"), "--pdf", in("batch", "w.pdf"), data, in("batch", "p.svg")},
                       out, err), 0) << err.toStdString();
    const QList<QByteArray> lines = out.split('\n');
    // Compared exactly, so the order of the keys and the absence of spaces are part of what is
    // promised to programs reading the output.
    EXPECT_EQ(lines[0], "{\"view\":\"" + viewFile.toUtf8() + "\",\"missing\":[],\"notes\":[]}");
    EXPECT_EQ(Bytes(in("batch", "w.png")), Bytes(in("window", "w.png")));
    // A PDF holds the second it was written in, which two writes may straddle.
    const auto timeless = [](QByteArray pdf) {
        // Fourteen digits follow this key, year to second, as in 20240102030405; they become zeros
        // in both files before comparing.
        const QByteArray key = "/CreationDate (D:";
        const qsizetype at = pdf.indexOf(key);
        EXPECT_GE(at, 0);
        // EXPECT_GE does not stop the lambda, so the replacement needs its own test: with at = -1
        // it would overwrite unrelated bytes near the start.
        if (at >= 0)
            pdf.replace(at + key.size(), 14, QByteArray(14, '0'));
        return pdf;
    };
    EXPECT_EQ(timeless(Bytes(in("batch", "w.pdf"))), timeless(Bytes(in("window", "w.pdf"))));
    for (const QString& path : windowSvg) {
        const QString batchPath = QString(path).replace(QStringLiteral("/window/"), QStringLiteral("/batch/"));
        // Guards the comparison below, which two empty results would pass.
        EXPECT_FALSE(Bytes(path).isEmpty());
        EXPECT_EQ(Bytes(batchPath), Bytes(path)) << batchPath.toStdString();
    }

    // On a file with a vector renamed, the names it lacks; a view that is none fails the run.
    const QString renamed = WriteTestFile(dir, "renamed.csv", FourVectors({"vin", "vout2", "vctl", "iload"}));
    out.clear();
    // A missing vector does not fail the run: the exit code stays 0. vin is still in this file, so
    // twice can be computed and notes stays empty; only vout is missing.
    ASSERT_EQ(RunBatch({"--view", viewFile, renamed}, out, err), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith("{\"view\":\"" + viewFile.toUtf8() + "\",\"missing\":[\"vout\"],\"notes\":[]}\n"))
        << out.toStdString();
    err.clear();
    // The CSV file stands in the place of the view, so the run ends with exit code 1 and the
    // reader's reason on standard error.
    EXPECT_EQ(RunBatch({"--view", data, renamed}, out, err), 1);
    EXPECT_TRUE(err.contains("The view is not JSON")) << err.toStdString();
}

}  // namespace
