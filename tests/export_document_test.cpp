// The content of an exported panel: the worked example line for line through the real chart
// layer, well-formed XML for awkward titles, unpainted and degenerate panels, zoom, several
// series, and the near-zero rule for tick values.

#include "export/svgdocument.h"
#include "export_testpanels.h"
#include "printers.h"

#include "data/numbertext.h"

#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>
#include <ostream>
#include <limits>

namespace {

// The two non-finite inputs. They serve as axis bounds in the TAxisMap table and as coordinates in
// the test with holes.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Shared state of the panel tests: a test fills form with a chart, exports it into dir, and
// examines the result in bytes. googletest builds a new fixture for each test, so the first panel
// a test adds is panel 0, the default of WriteAndRead.
class ExportDocument : public ::testing::Test {
protected:
    // Exports the panel and replaces bytes with the file's content. A second call for the same
    // panel writes to the same file name, so a test that needs the earlier document must copy
    // bytes first. The check is an EXPECT because googletest's ASSERT macros return without a
    // value and cannot stand in a function that returns a QString.
    QString WriteAndRead(int panel = 0)
    {
        const QString name = dir.filePath(QStringLiteral("panel-%1.svg").arg(panel));
        EXPECT_TRUE(form.WriteChartSVGFile(panel, name));
        bytes = ReadAll(name);
        return name;
    }
    // Reads bytes and not the file, so bytes must have been filled first, by WriteAndRead or by
    // hand.
    QList<TSvgElement> Parse() const { return ParseWellFormed(bytes); }

    QTemporaryDir dir;
    TForm1 form;
    QByteArray bytes;
};

// Ranges, pixel ranges and ticks are set by hand and nothing is painted, so the expected numbers
// follow from the test's own figures and not from a window size or font.
TEST_F(ExportDocument, WorkedExampleLineForLine)
{
    // The fourth point shows the mapping onto the 1000 by 1000 frame: x is 3.7E-11 / 5E-11 * 1000
    // = 740, and y is 1000 - (0.123456 + 0.5) * 1000 / 2 = 688.272, written as 688.27. Y is turned
    // over because SVG counts downwards.
    TChart* chart = AddTestPanel(form, QStringLiteral("V(2) vs time"),
                                 {{{0, 0}, {1E-11, 1}, {2.5E-11, 1.5}, {3.7E-11, 0.123456}, {5E-11, -0.25}}});
    TChartAxis& bottom = chart->BottomAxis();
    TChartAxis& left = chart->LeftAxis();
    bottom.SetMinMax(0, 5E-11);
    left.SetMinMax(-0.5, 1.5);

    // 500 pixels for 5E-11 puts a tick every 100 pixels at a multiple of 1E-11. The offset of 40
    // shows that ticks are read relative to the axis' start and not as plain pixel numbers.
    bottom.SetPixelRange(40, 540);
    bottom.Tick = {40, 140, 240, 340, 440, 540};
    // The zero tick's pixel sits one pixel off zero on a 4,000,000-pixel axis, so the value read
    // back is -5E-7: noise below a millionth of the range, which must be written as 0. (Whole
    // pixels on this axis give exact quarters or values at least 1/span off them, so noise as
    // small as 3E-18 cannot come back from InternalCalcPosPoint; the rule's own table has it.)
    left.SetPixelRange(0, 4000000);
    // Pixels grow downwards, so 4000000 is the minimum of -0.5 and 0 the maximum of 1.5. The order
    // here is also the order of the grid lines and labels expected below.
    left.Tick = {4000000, 3000001, 2000000, 1000000, 0};
    // The four ticks that must read back exactly. The zero tick is missing from both arrays
    // because it is meant to be off, and is checked by itself next.
    const double expectedTicks[] = {-0.5, 0.5, 1, 1.5};
    const int exactPixels[] = {4000000, 2000000, 1000000, 0};
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(left.InternalCalcPosPoint(exactPixels[i]), expectedTicks[i]);
    // Preconditions for the label "0" below to prove anything: the value read back must differ
    // from zero, and must lie under the limit of 2E-6, a millionth of the range of 2.
    const double noisyZero = left.InternalCalcPosPoint(left.Tick[1]);
    ASSERT_NE(noisyZero, 0.0);
    ASSERT_LT(std::fabs(noisyZero), 2E-6);
    // Multiples of 1E-11 have no exact binary form, hence a tolerance here where the left axis is
    // compared exactly. 1E-24 is still far below the tick distance.
    for (int i = 0; i < 6; ++i)
        ASSERT_NEAR(bottom.InternalCalcPosPoint(bottom.Tick[i]), i * 1E-11, 1E-24);

    // This test goes through WriteChartSVG, which makes up the file name itself, so bytes is
    // filled by hand and not by WriteAndRead. The name is the prefix, the panel number and the
    // title without its blanks.
    const QTemporaryDir out;
    form.WriteChartSVG(0, out.path() + u'/', QStringLiteral("run"));
    const QString fileName = out.path() + QStringLiteral("/run-0-V(2)vstime.svg");
    ASSERT_TRUE(QFile::exists(fileName));
    bytes = ReadAll(fileName);
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";

    // The order of the lines is part of what is tested: header, frame, left ticks, bottom ticks,
    // title, trace. Two number formats occur. Grid and text positions have three significant
    // digits and turn to an exponent at 1000 (1E03, 1.02E03), while the polyline has five and
    // keeps 1000 as it is.
    const QStringList expected = {
        R"(<?xml version="1.0" encoding="utf-8"?>)",
        R"(<!-- Generator: Zintra -->)",
        R"(<svg version="1.1" xmlns="http://www.w3.org/2000/svg" viewBox="-100 -100 1200 1200">)",
        R"(<style>)",
        R"(.small { font: normal 15px sans-serif; })",
        R"(.heavy { font: bold 30px sans-serif; })",
        R"(</style>)",
        R"(<line x1="0" y1="1E03" x2="1E03" y2="1E03" stroke="silver" stroke-width="2" />)",
        R"(<line x1="0" y1="1E03" x2="0" y2="0" stroke="silver" stroke-width="2" />)",
        R"(<line x1="0" y1="0" x2="1E03" y2="0" stroke="silver" stroke-width="2" />)",
        R"(<line x1="1E03" y1="1E03" x2="1E03" y2="0" stroke="silver" stroke-width="2" />)",
        R"(<line x1="0" y1="1E03" x2="1E03" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="-10" y="1E03" text-anchor="end" dominant-baseline="middle" class="small">-0.5</text>)",
        R"(<line x1="0" y1="750" x2="1E03" y2="750" stroke="red" stroke-width="1" />)",
        R"(<text x="-10" y="750" text-anchor="end" dominant-baseline="middle" class="small">0</text>)",
        R"(<line x1="0" y1="500" x2="1E03" y2="500" stroke="red" stroke-width="1" />)",
        R"(<text x="-10" y="500" text-anchor="end" dominant-baseline="middle" class="small">0.5</text>)",
        R"(<line x1="0" y1="250" x2="1E03" y2="250" stroke="red" stroke-width="1" />)",
        R"(<text x="-10" y="250" text-anchor="end" dominant-baseline="middle" class="small">1</text>)",
        R"(<line x1="0" y1="0" x2="1E03" y2="0" stroke="red" stroke-width="1" />)",
        R"(<text x="-10" y="0" text-anchor="end" dominant-baseline="middle" class="small">1.5</text>)",
        R"(<line x1="0" y1="0" x2="0" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="0" y="1.02E03" text-anchor="middle" class="small">0</text>)",
        R"(<line x1="200" y1="0" x2="200" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="200" y="1.02E03" text-anchor="middle" class="small">1E-11</text>)",
        R"(<line x1="400" y1="0" x2="400" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="400" y="1.02E03" text-anchor="middle" class="small">2E-11</text>)",
        R"(<line x1="600" y1="0" x2="600" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="600" y="1.02E03" text-anchor="middle" class="small">3E-11</text>)",
        R"(<line x1="800" y1="0" x2="800" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="800" y="1.02E03" text-anchor="middle" class="small">4E-11</text>)",
        R"(<line x1="1E03" y1="0" x2="1E03" y2="1E03" stroke="red" stroke-width="1" />)",
        R"(<text x="1E03" y="1.02E03" text-anchor="middle" class="small">5E-11</text>)",
        R"(<text x="500" y="-50" text-anchor="middle" dominant-baseline="middle" class="heavy">V(2) vs time</text>)",
        R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="0,750 200,250 500,0 740,688.27 1000,875 "/>)",
        R"(</svg>)",
    };
    // Guards the list itself: 7 header lines, 4 frame lines, 5 left and 6 bottom ticks with a line
    // and a label each (22), then title, polyline and closing tag make 36.
    ASSERT_EQ(expected.size(), 36);
    const QStringList lines = CrLfLines(bytes);
    // Must stop the test on a difference, since the loop below indexes lines by the size of
    // expected.
    ASSERT_EQ(lines.size(), expected.size()) << bytes.toStdString();
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Counts from 1, so a failure names the line as an editor shows it.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(lines[i], expected[i]);
    }
    // A second opinion besides the text comparison: Qt's own SVG reader must accept the document.
    QSvgRenderer renderer(bytes);
    EXPECT_TRUE(renderer.isValid());
}

// One title and what must become of it. The name is also the suffix of the generated test's name,
// so it must be unique in the list and made of letters, digits or underscores.
struct TitleCase {
    // googletest finds this by argument lookup and prints the case's name in place of a dump of
    // the object's bytes.
    friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    QString title;
    QString shown;  // the title as an XML reader returns it
    const char* raw;  // a byte sequence the file must hold, or nullptr
};

class ExportTitle : public ExportDocument, public ::testing::WithParamInterface<TitleCase> {};

// The panel is not painted and so has no tick labels, which leaves the title as the one text
// element. A title that got through as markup would break the parse or change that count.
TEST_P(ExportTitle, GivesWellFormedXml)
{
    AddTestPanel(form, GetParam().title);
    WriteAndRead();
    const QList<TSvgElement> elements = Parse();
    const QList<TSvgElement> texts = ElementsNamed(elements, QStringLiteral("text"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].attributes.value(QStringLiteral("class")).toString(), QStringLiteral("heavy"));
    EXPECT_EQ(texts[0].text, GetParam().shown);
    // The parsed text cannot show how a character was written, so cases where the spelling matters
    // also look for the raw bytes. nullptr skips this step.
    if (GetParam().raw) {
        EXPECT_TRUE(bytes.contains(GetParam().raw)) << bytes.toStdString();
    }
    // One element a line: a line break in the title must not split the title line.
    EXPECT_EQ(CrLfLines(bytes).size(), 7 + 4 + 1 + 1 + 1);
    EXPECT_TRUE(QSvgRenderer(bytes).isValid());
}

const char16_t kLoneHigh[] = {u'a', 0xD800, u'b', 0};
const char16_t kLoneLow[] = {0xDC00, u'z', 0};
// Both halves are present but in the wrong order, so they form no pair and each must be replaced
// by itself, giving two U+FFFD.
const char16_t kReversedPair[] = {0xDC00, 0xD800, 0};

// Characters that XML 1.0 does not allow come back as U+FFFD, one for each. Tab is allowed and
// stays. CR and LF need references, because a reader turns a literal CR LF into a single LF. The
// control character case passes the length 6, as fromUtf16 would otherwise end at the U+0000 in
// its middle. In the raw strings a \x escape takes in all hex digits that follow, so take care
// when adding letters from a to f after one.
INSTANTIATE_TEST_SUITE_P(
    Titles, ExportTitle,
    ::testing::Values(
        TitleCase{"Ampersand", QStringLiteral("R & D"), QStringLiteral("R & D"), "R &amp; D"},
        TitleCase{"LessAndGreater", QStringLiteral("a<b>c"), QStringLiteral("a<b>c"), "a&lt;b&gt;c"},
        TitleCase{"LooksLikeMarkup", QStringLiteral("</text><x a=\"1\">"), QStringLiteral("</text><x a=\"1\">"), nullptr},
        TitleCase{"ControlCharacters", QString::fromUtf16(u"v\u0001\u001F\u000B\u0000!", 6),
                  QString::fromUtf16(u"v\uFFFD\uFFFD\uFFFD\uFFFD!"), "v\xEF\xBF\xBD"},
        TitleCase{"TabKept", QStringLiteral("a\tb"), QStringLiteral("a\tb"), "a\tb"},
        TitleCase{"LineBreaksAsReferences", QStringLiteral("one\r\ntwo"), QStringLiteral("one\r\ntwo"), "one&#13;&#10;two"},
        TitleCase{"LoneHighSurrogate", QString::fromUtf16(kLoneHigh), QString::fromUtf16(u"a\uFFFDb"), nullptr},
        TitleCase{"LoneLowSurrogate", QString::fromUtf16(kLoneLow), QString::fromUtf16(u"\uFFFDz"), nullptr},
        TitleCase{"ReversedSurrogates", QString::fromUtf16(kReversedPair), QString::fromUtf16(u"\uFFFD\uFFFD"), nullptr},
        TitleCase{"Nonchars", QString::fromUtf16(u"x\uFFFE\uFFFFy"), QString::fromUtf16(u"x\uFFFD\uFFFDy"), nullptr},
        TitleCase{"NonBmpKept", QString::fromUtf16(u"\U0001D70F (s)"), QString::fromUtf16(u"\U0001D70F (s)"),
                  "\xF0\x9D\x9C\x8F (s)"},
        TitleCase{"Umlaut", QString::fromUtf16(u"Spannung \u00B5V"), QString::fromUtf16(u"Spannung \u00B5V"),
                  "Spannung \xC2\xB5V"},
        TitleCase{"Empty", QString(), QString(), nullptr}),
    [](const ::testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// Without a paint the Tick lists are empty, so the export has no positions for grid lines or
// labels. The frame, title and trace must be written all the same.
TEST_F(ExportDocument, PanelNeverPaintedHasNoGridOrLabels)
{
    AddTestPanel(form, QStringLiteral("fresh"), {{{0, 1}, {2, 3}}});
    // Precondition: if building the panel already filled the ticks, the counts below would test
    // something else.
    ASSERT_TRUE(form.Charts[0]->LeftAxis().Tick.isEmpty());
    ASSERT_TRUE(form.Charts[0]->BottomAxis().Tick.isEmpty());
    WriteAndRead();
    const QList<TSvgElement> elements = Parse();
    const QList<TSvgElement> lines = ElementsNamed(elements, QStringLiteral("line"));
    // The four sides of the frame are silver. A red line would be a grid line.
    ASSERT_EQ(lines.size(), 4);
    for (const TSvgElement& line : lines)
        EXPECT_EQ(line.attributes.value(QStringLiteral("stroke")).toString(), QStringLiteral("silver"));
    const QList<TSvgElement> texts = ElementsNamed(elements, QStringLiteral("text"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, QStringLiteral("fresh"));
    const QList<TSvgElement> polylines = ElementsNamed(elements, QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 1);
    // The automatic range is exactly the data's: (0,1) maps to the bottom left corner.
    EXPECT_EQ(polylines[0].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,1000 1000,0 "));
    // 7 header lines, 4 frame lines, title, polyline and closing tag.
    EXPECT_EQ(CrLfLines(bytes).size(), 14);
}

// The ticks written are those of the last paint, one grid line and label per entry of Tick.
TEST_F(ExportDocument, PaintedPanelGivesItsDrawnTicks)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("drawn"), {{{0, -1}, {10, 3}}});
    // Painting is what fills the Tick lists. The size affects how many ticks there are, so the
    // test takes their number from the axes and fixes none itself.
    PaintOnce(*chart, QSize(400, 300));
    ASSERT_FALSE(chart->LeftAxis().Tick.isEmpty());
    ASSERT_FALSE(chart->BottomAxis().Tick.isEmpty());
    // Copies taken before the export, so the document is held against the ticks as painted even if
    // writing were to touch the axes.
    const QVector<int> leftTicks = chart->LeftAxis().Tick;
    const QVector<int> bottomTicks = chart->BottomAxis().Tick;
    WriteAndRead();
    const QList<TSvgElement> elements = Parse();

    QStringList gridY;
    QStringList gridX;
    for (const TSvgElement& line : ElementsNamed(elements, QStringLiteral("line"))) {
        // The frame's silver sides have the same geometry as grid lines at the ends of the axes
        // and would otherwise be counted as such.
        if (line.attributes.value(QStringLiteral("stroke")) != QStringLiteral("red"))
            continue;
        // A grid line of the left axis runs across the full width at one height. Testing x1 alone
        // would not do: a bottom tick at the left edge also has x1 = 0, but its x2 is 0 too.
        if (line.attributes.value(QStringLiteral("x1")) == QStringLiteral("0") &&
            line.attributes.value(QStringLiteral("x2")) == QStringLiteral("1E03") &&
            line.attributes.value(QStringLiteral("y1")) == line.attributes.value(QStringLiteral("y2")))
            gridY << line.attributes.value(QStringLiteral("y1")).toString();
        else
            gridX << line.attributes.value(QStringLiteral("x1")).toString();
    }
    QStringList expectedY;
    QStringList expectedX;
    const TChartAxis& left = chart->LeftAxis();
    const TChartAxis& bottom = chart->BottomAxis();
    // Repeats the export's path for a tick: pixel to axis value, noise near zero to 0, then onto 0
    // to 1000 with y turned over, at three significant digits. On a range of -1 to 3 the value 1
    // gives 1000 - 2 * 1000 / 4 = 500.
    for (const int pos : leftTicks) {
        double v = left.InternalCalcPosPoint(pos);
        if (std::fabs(v) < (left.Maximum() - left.Minimum()) / 1e6)
            v = 0;
        expectedY << NumberText(1000 - (v - left.Minimum()) * 1000 / (left.Maximum() - left.Minimum()), 3, 2);
    }
    // As for the left axis but without the turn, since x grows to the right in both systems.
    for (const int pos : bottomTicks) {
        double v = bottom.InternalCalcPosPoint(pos);
        if (std::fabs(v) < (bottom.Maximum() - bottom.Minimum()) / 1e6)
            v = 0;
        expectedX << NumberText((v - bottom.Minimum()) * 1000 / (bottom.Maximum() - bottom.Minimum()), 3, 2);
    }
    // Compares whole lists, so a missing, doubled or reordered grid line fails as well as a
    // misplaced one.
    EXPECT_EQ(gridY, expectedY);
    EXPECT_EQ(gridX, expectedX);
    // One label for each tick, and the title.
    EXPECT_EQ(ElementsNamed(elements, QStringLiteral("text")).size(), leftTicks.size() + bottomTicks.size() + 1);
}

// Points outside the axis ranges are neither clipped nor dropped, so the slope of the line where
// it enters the frame is kept. With both axes at 0 to 1, the point (-1, -2) becomes x = -1000 and
// y = 1000 + 2000 = 3000.
TEST_F(ExportDocument, ZoomedPanelWritesPointsOutsideTheFrame)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("zoom"), {{{-1, -2}, {0.5, 0.5}, {3, 4}}});
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    WriteAndRead();
    const QList<TSvgElement> polylines = ElementsNamed(Parse(), QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 1);
    EXPECT_EQ(polylines[0].attributes.value(QStringLiteral("points")).toString(),
              QStringLiteral("-1000,3000 500,500 3000,-3000 "));
}

TEST_F(ExportDocument, OnePolylinePerSeriesInListOrder)
{
    // The middle series is empty on purpose. It still gets a polyline, so the nth polyline belongs
    // to the nth series.
    TChart* chart = AddTestPanel(form, QStringLiteral("combined"), {{{0, 0}, {1, 1}}, {}, {{0, 1}, {1, 0}}});
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    WriteAndRead();
    const QList<TSvgElement> polylines = ElementsNamed(Parse(), QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 3);
    EXPECT_EQ(polylines[0].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,1000 1000,0 "));
    EXPECT_EQ(polylines[1].attributes.value(QStringLiteral("points")).toString(), QString());
    EXPECT_EQ(polylines[2].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,0 1000,1000 "));
    for (const TSvgElement& p : polylines) {
        EXPECT_EQ(p.attributes.value(QStringLiteral("stroke")).toString(), QStringLiteral("blue"));
        EXPECT_EQ(p.attributes.value(QStringLiteral("fill")).toString(), QStringLiteral("none"));
    }
    // The attribute lookup above gives an empty string for a missing attribute too, so the raw
    // bytes must show that points is there and empty.
    EXPECT_TRUE(bytes.contains(R"(points=""/>)"));
}

// A trace on the right Y axis is drawn on that axis' scale, its labels right of the frame; the
// left axis keeps its own scale and labels.
TEST_F(ExportDocument, RightAxisTraceUsesItsOwnScaleAndLabels)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("two scales"), {{{0, 0}, {1, 1}}, {{0, -180}, {1, 0}}});
    // Must come before the paint, which gives the right axis the ticks read below.
    chart->Series(1)->SetOnRightAxis(true);
    PaintOnce(*chart, QSize(400, 300));
    const TChartAxis& right = *chart->Axes().Right;
    // Without this the comparison of the label lists could pass with both of them empty.
    ASSERT_GE(right.Tick.size(), 2);
    WriteAndRead();
    const QList<TSvgElement> elements = Parse();
    const QList<TSvgElement> polylines = ElementsNamed(elements, QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 2);
    EXPECT_EQ(polylines[0].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,1000 1000,0 "));
    // The same points as the first trace although the data differ: on the right scale of -180 to
    // 0, the value -180 is the bottom and 0 the top.
    EXPECT_EQ(polylines[1].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,1000 1000,0 "));
    QStringList rightTexts;
    QStringList expected;
    // Labels of the right axis are recognised by their x of 1010, ten units outside the frame.
    // Those of the left axis stand at -10.
    for (const TSvgElement& text : ElementsNamed(elements, QStringLiteral("text")))
        if (text.attributes.value(QStringLiteral("x")) == QStringLiteral("1.01E03"))
            rightTexts << text.attributes.value(QStringLiteral("y")).toString();
    // The range is written out as -180 to 0, so this also requires that the right axis spans
    // exactly its own trace's data. The limit for noise is then 180 / 1e6 = 1.8E-4.
    for (const int pos : right.Tick) {
        double v = right.InternalCalcPosPoint(pos);
        if (std::fabs(v) < 180.0 / 1e6)
            v = 0;
        expected << NumberText(1000 - (v + 180.0) * 1000 / 180.0, 3, 2);
    }
    EXPECT_EQ(rightTexts, expected);
    // Back on the left, the document has no right labels and one scale.
    chart->Series(1)->SetOnRightAxis(false);
    // The ticks are those of the last paint, so the change of axis needs another one before the
    // export.
    PaintOnce(*chart, QSize(400, 300));
    WriteAndRead();
    EXPECT_FALSE(bytes.contains("x=\"1.01E03\""));
    // The first trace starts at 0 on a scale with an extent of 181, so y = 1000 - 180 * 1000 / 181
    // = 5.5249.
    EXPECT_EQ(ElementsNamed(Parse(), QStringLiteral("polyline"))[0].attributes.value(QStringLiteral("points")).toString(),
              QStringLiteral("0,5.5249 1000,0 ")) << "both traces on the left scale of -180 ... 1";
}

// A dashed series carries its pattern at the document's width of 3 (Qt's 4 and 2 pen widths);
// a solid one writes no pattern at all.
TEST_F(ExportDocument, DashedSeriesWritesItsDashArray)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("combined"), {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}});
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    chart->Series(1)->SetLinePenStyle(Qt::DashLine);
    WriteAndRead();
    const QList<TSvgElement> polylines = ElementsNamed(Parse(), QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 2);
    // Asks for the attribute itself, because an empty pattern and none at all would read the same
    // through value().
    EXPECT_FALSE(polylines[0].attributes.hasAttribute(QStringLiteral("stroke-dasharray")));
    EXPECT_EQ(polylines[1].attributes.value(QStringLiteral("stroke-dasharray")).toString(), QStringLiteral("12 6"));
    EXPECT_TRUE(bytes.contains(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" stroke-dasharray="12 6" points="0,0 1000,1000 "/>)"))
        << bytes.toStdString();
}

// A trace the user styled keeps its colour and width (3 a pixel), its dash scaled with it;
// the others keep the document's blue at 3.
TEST_F(ExportDocument, StyledTraceWritesItsColourAndWidth)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("combined"), {{{0, 0}, {1, 1}}, {{0, 1}, {1, 0}}});
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    TFastLineSeries* styled = chart->Series(1);
    styled->SetSeriesColor(QColor(0xd0, 0x00, 0x10));
    styled->SetStyledPenWidth(2);
    // Two pixels at 3 units each give the stroke width of 6. The dash counts in pen widths, so it
    // becomes 4 * 6 = 24 and 2 * 6 = 12, where the unstyled trace has 12 and 6.
    styled->SetLinePenWidth(2);
    styled->SetLinePenStyle(Qt::DashLine);
    chart->Series(0)->SetSeriesColor(Qt::green);  // a scheme's colour alone changes nothing
    WriteAndRead();
    EXPECT_TRUE(bytes.contains(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="0,1000 1000,0 "/>)"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(
        R"(<polyline opacity="1" fill="none" stroke="#d00010" stroke-width="6" stroke-dasharray="24 12" points="0,0 1000,1000 "/>)"))
        << bytes.toStdString();
}

// A set of points whose extent is zero in at least one direction. The name becomes part of the
// test's name, as in TitleCase.
struct DegenerateCase {
    friend void PrintTo(const DegenerateCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    TPoints points;
};

class ExportDegenerate : public ExportDocument, public ::testing::WithParamInterface<DegenerateCase> {};

// A constant vector or a single data line gives an axis without extent; the chart widens it,
// and nothing written may be INF or NAN.
TEST_P(ExportDegenerate, WritesOnlyFiniteNumbers)
{
    TChart* chart = AddTestPanel(form, QStringLiteral("flat"), {GetParam().points});
    // The paint must come first: the checks that follow need the ticks it makes and a range that
    // has been widened to a minimum below the maximum.
    PaintOnce(*chart, QSize(300, 200));
    ASSERT_FALSE(chart->LeftAxis().Tick.isEmpty());
    EXPECT_LT(chart->LeftAxis().Minimum(), chart->LeftAxis().Maximum());
    WriteAndRead();
    // The search covers the whole document in capitals, so the panel's title must contain neither
    // word.
    EXPECT_FALSE(bytes.contains("INF")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("NAN")) << bytes.toStdString();
    const QList<TSvgElement> elements = Parse();
    const QList<TSvgElement> polylines = ElementsNamed(elements, QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 1);
    // The list ends in a blank, which would give an empty last entry without SkipEmptyParts.
    const QStringList points =
        polylines[0].attributes.value(QStringLiteral("points")).toString().split(u' ', Qt::SkipEmptyParts);
    // Leaving out points would also avoid bad numbers, so the count makes sure that all of them
    // were written.
    EXPECT_EQ(points.size(), static_cast<qsizetype>(GetParam().points.size()));
    for (const QString& point : points) {
        const QStringList xy = point.split(u',');
        ASSERT_EQ(xy.size(), 2) << point.toStdString();
        for (const QString& c : xy) {
            bool ok = false;
            const double v = c.toDouble(&ok);
            EXPECT_TRUE(ok && std::isfinite(v)) << c.toStdString();
        }
    }
    EXPECT_TRUE(QSvgRenderer(bytes).isValid());
}

// The constant vector has no height, while the single point and the repeated origin have neither
// width nor height. The last one also has no magnitude from which a widening could be scaled.
INSTANTIATE_TEST_SUITE_P(Axes, ExportDegenerate,
                         ::testing::Values(DegenerateCase{"ConstantVector", {{0, 3}, {1, 3}, {2, 3}}},
                                           DegenerateCase{"SinglePoint", {{5, 7}}},
                                           DegenerateCase{"ZeroEverywhere", {{0, 0}, {0, 0}}}),
                         [](const ::testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.name); });

// The export's own guard, for ranges the chart layer would never hand over.
TEST(ExportAxisMap, RangeWithoutExtentMapsOntoTheMiddle)
{
    // Ordinary: (0 + 0.5) * 1000 / 2 = 250. Equal, reversed and non-finite bounds give 500
    // whatever the value. The last two rows have a valid range whose width, 3.4e308, overflows a
    // double. Zero in its middle would give 500 by the fallback as well, so the row at the top,
    // which must give 1000, is the one that proves the mapping still works.
    struct Row {
        const char* name;
        double minimum, maximum, value, mapped;
    } rows[] = {
        {"Ordinary", -0.5, 1.5, 0, 250},
        {"Equal", 2, 2, 2, 500},
        {"EqualOtherValue", 2, 2, 7, 500},
        {"Reversed", 3, 1, 2, 500},
        {"NaNBound", kNaN, 1, 0, 500},
        {"InfiniteBound", -kInf, 1, 0, 500},
        {"TooWideForDouble", -1.7e308, 1.7e308, 0, 500},
        {"TooWideForDoubleTop", -1.7e308, 1.7e308, 1.7e308, 1000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(svg::TAxisMap(row.minimum, row.maximum)(row.value), row.mapped);
    }
}

TEST_F(ExportDocument, NonFinitePointsAreLeftOut)
{
    // One point is bad in x and one in y; each is dropped whole. The line is not broken at the
    // gap: one polyline joins the points on either side.
    TChart* chart = AddTestPanel(form, QStringLiteral("holes"), {{{0, 0}, {kNaN, 1}, {0.5, kInf}, {1, 1}}});
    // Fixed ranges keep the NaN and the infinity from having a say in the scale.
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    WriteAndRead();
    const QList<TSvgElement> polylines = ElementsNamed(Parse(), QStringLiteral("polyline"));
    ASSERT_EQ(polylines.size(), 1);
    EXPECT_EQ(polylines[0].attributes.value(QStringLiteral("points")).toString(), QStringLiteral("0,1000 1000,0 "));
}

// A snapshot is taken on the window's thread and written later on a writer's: a load that frees
// the panel's columns in between leaves the document as it was read.
TEST_F(ExportDocument, SnapshotHoldsTheColumnsItWasTakenOf)
{
    // The panel starts with no series. The line is added by hand because the test needs to hand
    // over column buffers and later release them through the same pointer.
    TChart* chart = AddTestPanel(form, QStringLiteral("reload"), {});
    auto* line = new TFastLineSeries(&form);
    line->SetParentChart(chart);
    constexpr int n = 64;
    std::vector<double> xs(n), ys(n);
    // x runs from 0 to exactly 1, and y is a sawtooth from 0 to 1 in steps of a sixth. Both fill
    // the axis ranges set below, and the first point (0, 0) gives the "0,1000 " looked for.
    for (int i = 0; i < n; ++i) {
        xs[i] = i / double(n - 1);
        ys[i] = (i % 7) / 6.0;
    }
    line->SetColumns(MakeValueBuffer(xs), MakeValueBuffer(ys), n);
    chart->BottomAxis().SetMinMax(0, 1);
    chart->LeftAxis().SetMinMax(0, 1);
    WriteAndRead();
    // The reference document, written while the series still has its data. The check after it
    // makes sure that the final comparison is not one of two documents without points.
    const QByteArray direct = bytes;
    ASSERT_TRUE(direct.contains(R"(points="0,1000 )"));

    // The order matters: the snapshot is taken, then the series is cleared, then the document is
    // written. From here on the snapshot alone must keep the columns alive.
    const svg::TChartSnapshot snapshot = svg::SnapshotChart(*chart);
    line->Clear();  // the series held the columns' last references
    // Memory just freed is soon handed out again, here for other values.
    const std::vector<std::vector<double>> reused(8, std::vector<double>(n, -3.0));
    const QString name = dir.filePath(QStringLiteral("snapshot.svg"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    svg::TLineOut out(file);
    svg::WriteChartDocument(snapshot, out);
    // The file is still open when ReadAll opens it by name, so the output has to be finished first
    // or its end could be missing.
    out.Finish();
    // Compared as a bool, so a failure does not print both documents.
    EXPECT_TRUE(ReadAll(name) == direct);
}

// The limit is relative to the range: 2E-6 for a range of 2, but 5E-17 for one of 5E-11, where
// 1E-16 is a real value and 1E-17 is noise. The comparison is strict, so a value at the limit
// stays.
TEST(ExportNearZero, BelowAMillionthOfTheRangeIsZero)
{
    struct Row {
        const char* name;
        double value, minimum, maximum, expected;
    } rows[] = {
        {"Noise", 3E-18, -0.5, 1.5, 0},
        {"NegativeNoise", -1E-7, -0.5, 1.5, 0},
        {"JustBelow", 1.999999E-6, -0.5, 1.5, 0},
        {"AtTheThresholdStays", 2E-6, -0.5, 1.5, 2E-6},
        {"NegativeAtTheThresholdStays", -2E-6, -0.5, 1.5, -2E-6},
        {"Ordinary", 0.5, -0.5, 1.5, 0.5},
        {"TinyRange", 1E-16, 0, 5E-11, 1E-16},
        {"TinyRangeNoise", 1E-17, 0, 5E-11, 0},
        {"Zero", 0, -1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Exact equality: a value that is not noise must come back unchanged, not rounded.
        EXPECT_EQ(svg::NearZeroTick(row.value, row.minimum, row.maximum), row.expected);
    }
}

}  // namespace
