// View|Y axes by unit: the vectors of a combined panel on one Y axis per unit, each axis writing
// its unit; off again, the panel and its picture as before.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/textfile.h"
#include "export/svgdocument.h"
#include "panels/zoomhistory.h"
#include "panels_fixture.h"
#include "testfile.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>


namespace {

QByteArray PanelSvg(const TChart& chart)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("panel.svg")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    svg::TLineOut out(file);
    svg::WriteChartDocument(chart, out);
    out.Finish();
    file.close();
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void Paint(TChart& chart)
{
    QImage image(chart.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    chart.Draw(painter, chart.rect());
}

}  // namespace

TEST(UnitAxes, ACombinedPanelGetsOneYAxisPerUnit)
{
    const struct {
        const char* header;
        const char* leftUnit;
        const char* rightUnit;
        QStringList onRight;
        QStringList extraUnits;  // the third unit and on, each on an extra axis of its own
    } rows[] = {
        {"time,v(in),v(out),i(v1)", "V", "A", {"i(v1)"}, {}},
        {"time,I(R1),V(out),I(R2)", "A", "V", {"V(out)"}, {}},
        {"time,v(a),v(b)", "V", "", {}, {}},
        {"time,a,b", "", "", {}, {}},
        {"time,v(a),i(b),db(c)", "V", "A", {"i(b)"}, {"dB"}},
        {"time,db(c),v(a),ph(d),i(b),v(e)", "dB", "V", {"v(a)", "v(e)"}, {QString::fromUtf8("\xC2\xB0"), "A"}},
    };
    QTemporaryDir dir;
    TForm1 form;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        const int vectors = static_cast<int>(QByteArray(row.header).count(','));
        QByteArray text = QByteArray(row.header) + '\n';
        for (int k = 0; k < 5; ++k) {
            text += QByteArray::number(k);
            for (int v = 0; v < vectors; ++v)  // vector v in [v, v + 4] times 10^-3v
                text += ',' + QByteArray::number((v + k) * std::pow(10.0, -3 * v));
            text += '\n';
        }
        TTextFile file;
        file.Open(WriteTestFile(dir, "units.csv", text));
        form.LoadCSVFile(file);
        form.MenuItemGraphCombineClick();
        FlushDeferredDeletes();
        ASSERT_EQ(form.Charts.size(), 1);
        TChart* chart = form.Charts[0];
        chart->resize(600, 400);
        Paint(*chart);
        const QByteArray before = PanelSvg(*chart);

        QAction* item = form.findChild<QAction*>(QStringLiteral("MenuItemViewUnitAxes"));
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->isChecked());
        item->trigger();
        ExpectPanelInvariant(form);
        EXPECT_EQ(chart->LeftAxis().Unit, QString::fromLatin1(row.leftUnit));
        EXPECT_EQ(chart->RightAxis().Unit, QString::fromLatin1(row.rightUnit));
        QStringList onRight;
        for (int s = 0; s < chart->SeriesCount(); ++s)
            if (chart->Series(s)->OnRightAxis())
                onRight << chart->Series(s)->LegendTitle();
        EXPECT_EQ(onRight, row.onRight);
        EXPECT_EQ(chart->RightAxisUsed(), !row.onRight.isEmpty());
        QStringList extraUnits;
        for (int k = 0; k < chart->ExtraAxisCount(); ++k)
            if (chart->ExtraAxisUsed(k))
                extraUnits << chart->ExtraAxis(k).Unit;
        EXPECT_EQ(extraUnits, row.extraUnits);
        for (int s = 0; s < chart->SeriesCount(); ++s) {
            const int axis = chart->Series(s)->YAxis();
            if (axis >= 2)
                EXPECT_EQ(chart->ExtraAxis(axis - 2).Unit, row.extraUnits.value(axis - 2));
        }

        // A panel command in between: the view is applied again after it.
        form.MenuItemGraphCombineClick();
        EXPECT_EQ(chart->RightAxis().Unit, QString::fromLatin1(row.rightUnit));

        item->trigger();
        EXPECT_FALSE(chart->RightAxisUsed());
        EXPECT_FALSE(chart->ExtraAxisUsed(0));
        EXPECT_TRUE(chart->LeftAxis().Unit.isEmpty());
        chart->resize(600, 400);  // the combine laid the panels out again
        Paint(*chart);
        EXPECT_EQ(PanelSvg(*chart), before) << "off: the picture as before";
    }
}

TEST(UnitAxes, EachAxisZoomsAndReadsOutItsOwnUnit)
{
    QTemporaryDir dir;
    TTextFile file;
    file.Open(WriteTestFile(dir, "va.csv",
                            "time,v(out),i(v1),db(g)\n0,0,0,-40\n1,1,-0.002,-20\n2,2,-0.001,-10\n3,1,0.004,0\n"));
    TForm1 form;
    form.LoadCSVFile(file);
    form.MenuItemGraphCombineClick();
    FlushDeferredDeletes();
    TChart* chart = form.Charts.at(0);
    TFastLineSeries* volts = form.VectorSeries[0];
    TFastLineSeries* amps = form.VectorSeries[1];
    form.findChild<QAction*>(QStringLiteral("MenuItemViewEngineering"))->trigger();
    form.findChild<QAction*>(QStringLiteral("MenuItemViewUnitAxes"))->trigger();
    // Engineering labels off and on again: the extra axis follows as the others do.
    form.findChild<QAction*>(QStringLiteral("MenuItemViewEngineering"))->trigger();
    EXPECT_EQ(chart->ExtraAxis(0).LabelStyle, TLabelStyle::Format);
    form.findChild<QAction*>(QStringLiteral("MenuItemViewEngineering"))->trigger();
    chart->resize(600, 400);
    chart->grab();  // a screen paint, which the pointer's hit test reads
    // Each axis spans its own traces.
    EXPECT_EQ(chart->LeftAxis().Minimum(), 0.0);
    EXPECT_EQ(chart->LeftAxis().Maximum(), 2.0);
    EXPECT_EQ(chart->RightAxis().Minimum(), -0.002);
    EXPECT_EQ(chart->RightAxis().Maximum(), 0.004);
    EXPECT_TRUE(chart->LeftAxis().TickText.contains(QStringLiteral("1.0 V"))) << chart->LeftAxis().TickText.join(u'|').toStdString();
    EXPECT_TRUE(chart->RightAxis().TickText.contains(QString::fromUtf8("-500 \xC2\xB5" "A")));
    EXPECT_TRUE(chart->RightAxis().TickText.contains(QStringLiteral("2.0 mA")));
    const TChartAxis& decibels = chart->ExtraAxis(0);
    EXPECT_EQ(decibels.LabelStyle, TLabelStyle::Engineering);
    EXPECT_EQ(decibels.Minimum(), -40.0);
    EXPECT_EQ(decibels.Maximum(), 0.0);
    EXPECT_TRUE(decibels.TickText.contains(QStringLiteral("-20 dB"))) << decibels.TickText.join(u'|').toStdString();
    // The pointer finds the current where the right axis draws it, not where the left would.
    const QPoint onRight(qRound(chart->BottomAxis().CalcPosValue(2.0)), qRound(chart->RightAxis().CalcPosValue(-0.001)));
    EXPECT_EQ(amps->ValueIndexAt(onRight), 2);
    EXPECT_EQ(volts->ValueIndexAt(onRight), -1);

    // A zoom to the upper half: each axis keeps the upper half of its own range.
    const QRect plot = chart->ChartRect();
    EXPECT_FALSE(form.m_zoomHistory->Back(chart));  // nothing before it: the full view is the first step
    chart->ZoomRect(QRect(QPoint(plot.left(), plot.top()), QPoint(plot.right(), plot.center().y())));
    const double halfPixel = 1.0 / plot.height();
    EXPECT_NEAR(chart->LeftAxis().Maximum(), 2.0, 1e-12);
    EXPECT_NEAR(chart->LeftAxis().Minimum(), 1.0, 2.0 * 2 * halfPixel);
    EXPECT_NEAR(chart->RightAxis().Maximum(), 0.004, 1e-15);
    EXPECT_NEAR(chart->RightAxis().Minimum(), 0.001, 0.006 * 2 * halfPixel);
    EXPECT_NEAR(decibels.Maximum(), 0.0, 1e-12);
    EXPECT_NEAR(decibels.Minimum(), -20.0, 40.0 * 2 * halfPixel);
    // Back through the zoom history: every axis follows its data again.
    ASSERT_TRUE(form.m_zoomHistory->Back(chart));
    EXPECT_TRUE(chart->RightAxis().Automatic());
    EXPECT_TRUE(decibels.Automatic());
    EXPECT_EQ(decibels.Minimum(), -40.0);
}

// With Magnitude and phase together in either order: the phase keeps the right axis that view
// gave it, and both off give the panels of the load.
TEST(UnitAxes, LeavesThePanelOfMagnitudeAndPhaseAsThatViewMadeIt)
{
    for (const bool unitsFirst : {true, false}) {
        SCOPED_TRACE(unitsFirst ? "units first" : "magnitude and phase first");
        TForm1 form;
        TTextFile file;
        file.Open(QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv"));
        form.LoadCSVFile(file);
        ASSERT_EQ(form.Charts.size(), 4);
        QAction* units = form.findChild<QAction*>(QStringLiteral("MenuItemViewUnitAxes"));
        QAction* bode = form.findChild<QAction*>(QStringLiteral("MenuItemViewMagnitudePhase"));
        (unitsFirst ? units : bode)->trigger();
        (unitsFirst ? bode : units)->trigger();
        FlushDeferredDeletes();
        ExpectPanelInvariant(form);
        ASSERT_EQ(form.Charts.size(), 3);
        TFastLineSeries* db = form.VectorSeries[1];
        TFastLineSeries* ph = form.VectorSeries[2];
        EXPECT_EQ(db->ParentChart(), ph->ParentChart());
        EXPECT_FALSE(db->OnRightAxis());
        EXPECT_TRUE(ph->OnRightAxis());
        EXPECT_TRUE(ph->ParentChart()->LeftAxis().Unit.isEmpty());
        EXPECT_TRUE(ph->ParentChart()->RightAxis().Unit.isEmpty());

        (unitsFirst ? units : bode)->trigger();
        (unitsFirst ? bode : units)->trigger();
        FlushDeferredDeletes();
        ExpectPanelInvariant(form);
        ASSERT_EQ(form.Charts.size(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(form.Charts[i]->Series(0), form.VectorSeries[i]) << i;
            EXPECT_FALSE(form.Charts[i]->RightAxisUsed()) << i;
            EXPECT_TRUE(form.Charts[i]->LeftAxis().Unit.isEmpty()) << i;
        }
    }
}
