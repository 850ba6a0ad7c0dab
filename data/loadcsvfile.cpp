// The simulation output loader. Each data line is split once into views of the reader's block
// and its fields are converted straight from the bytes; the points go to the series in batches
// of whole rows, so the cost per point is one number conversion and two stores, with no
// allocation per line.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/datalines.h"
#include "data/errors.h"
#include "data/numberparse.h"
#include "data/plotstrings.h"
#include "data/spiceraw.h"
#include "data/textfile.h"

#include <QFileInfo>

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Rows held back before they go to the series: about 2 MiB of doubles whatever the vector count,
// small enough to stay in cache, large enough that AddXYs runs rarely.
constexpr qsizetype kBatchBytes = qsizetype{2} << 20;

// Room is only a hint: when the system refuses that much at once, points are added without it.
void ReserveIfPossible(TFastLineSeries& series, qsizetype points)
{
    try {
        series.Reserve(points);
    } catch (const std::bad_alloc&) {
    }
}

// Collects whole rows (one x, n values) and hands them to the series in bulk, in file order.
// Column-major, so that each vector's values of the batch go to its series in one call.
class TRowBatch {
public:
    // reserved: the points each series was given room for.
    TRowBatch(const QVector<TFastLineSeries*>& series, qsizetype reserved)
        : m_series(series),
          m_reserved(reserved),
          // No more rows than the file is expected to hold: a small file gets a small batch.
          m_capacity(std::min(std::clamp<qsizetype>(kBatchBytes / (8 * (series.size() + 1)), 64, 65536),
                              std::max<qsizetype>(reserved, 64))),
          m_x(static_cast<std::size_t>(m_capacity)),
          m_y(static_cast<std::size_t>(m_capacity * series.size()))
    {
    }

    // The slot of vector f in the row being filled.
    double& Value(int f) { return m_y[static_cast<std::size_t>(f * m_capacity + m_rows)]; }
    void CommitRow(double x)
    {
        m_x[static_cast<std::size_t>(m_rows)] = x;
        if (++m_rows == m_capacity)
            Flush();
    }

    // Gives every committed row to the series.
    void Flush() { Hand(0); }
    // The same when a line stops at its value of vector f: vectors 0 .. f-1 also get that
    // line's point, after the rows before it.
    void FlushBefore(int f, double x)
    {
        m_x[static_cast<std::size_t>(m_rows)] = x;  // m_rows < capacity: a full batch goes at once
        Hand(f);
    }

private:
    // Vectors below withPartial also get the row being filled.
    void Hand(int withPartial)
    {
        // AddXYs makes room for exactly what it gets; grow by half instead, so that a file with
        // more rows than guessed costs a few moves, not one per batch.
        if (m_handed + m_rows + 1 > m_reserved) {
            m_reserved = std::max(m_handed + m_rows + 1, m_reserved + m_reserved / 2);
            for (TFastLineSeries* series : m_series)
                ReserveIfPossible(*series, m_reserved);
        }
        m_handed += m_rows;
        for (int f = 0; f < m_series.size(); ++f) {
            const qsizetype count = m_rows + (f < withPartial ? 1 : 0);
            if (count > 0)
                m_series[f]->AddXYs(m_x.data(), m_y.data() + f * m_capacity, count);
        }
        m_rows = 0;
    }

    const QVector<TFastLineSeries*>& m_series;
    qsizetype m_reserved;
    qsizetype m_capacity;
    qsizetype m_rows = 0;
    qsizetype m_handed = 0;  // rows given to every series so far
    std::vector<double> m_x;
    std::vector<double> m_y;  // vector f's values at f * capacity, row after row
};

// A generous guess at the number of data rows from the file's size and line 2's length. Reserved
// pages that are never written are never resident, so a guess on the high side costs no memory;
// it is capped by the most rows the file can hold (each value takes at least two bytes).
qsizetype EstimateRows(const TTextFile& file, std::size_t line2Length, int n)
{
    const qint64 size = QFileInfo(file.FileName()).size();
    if (size <= 0 || line2Length == 0)
        return 0;
    const qint64 guess = size / static_cast<qint64>(line2Length + 1) * 9 / 8 + 16;
    const qint64 most = size / (2 * (static_cast<qint64>(n) + 1)) + 1;
    return static_cast<qsizetype>(std::min(guess, most));
}

}  // namespace

void TForm1::LoadCSVFile(TTextFile& file)
{
    // 1. Discard the old contents: the series first (each detaches itself from its panel), then
    // the panels with their buttons. Loads come from the menu and from start-up, never from an
    // event of a panel, so nothing being destroyed is on the call stack.
    VectorSeries.clear();
    delete m_seriesHolder;  // each series detaches itself from its panel as it goes
    m_seriesHolder = new QObject(this);
    const QVector<TChart*> oldCharts = std::exchange(Charts, {});
    CloseButtons.clear();
    ReverseButtons.clear();
    for (TChart* chart : oldCharts)
        delete chart;
    YNames.clear();
    XNames.clear();

    // Raw files of other simulators are known by their content, whatever their name.
    if (IsSpiceRawFile(file.FileName())) {
        LoadSpiceRaw(file.FileName());
        return;
    }

    // 2. Line 2 fixes the vector count.
    if (!file.Eof())
        file.ReadLine();
    std::size_t line2Length = 0;
    int n = 0;
    TFileDelimiters delimiters = TFileDelimiters::CommaOrBlank;
    if (!file.Eof()) {
        const std::string_view line2 = file.ReadLine();
        line2Length = line2.size();
        n = VectorCount(line2);
        delimiters = ChooseFileDelimiters(line2);
    }

    // 3.-4.
    if (n > 10)
        CombineVectors = true;
    YNames = QStringList(n);
    XNames = QStringList(n);

    // 5.-6. The header again from the start; the names and one panel per vector (or one in all).
    file.Reset();
    const QString header = file.Eof() ? QString() : DecodeLine(file.ReadLine());
    const QString comma = QStringLiteral(",");
    const QString quote = QStringLiteral("\"");
    // The header is cut once for all names: a name read by its own GetQuotedField call would cost
    // the whole header each, quadratic in the number of vectors. Same fields, same errors.
    const TQuotedFields headerFields(header, comma, quote, quote);
    const std::optional<QStringList> splitNames = SplitHeaderNames ? ::SplitHeaderNames(header, delimiters) : std::nullopt;
    for (int k = 0; k < n; ++k) {
        YNames[k] = splitNames ? splitNames->value(k + 1) : headerFields.Field(k + 2);
        XNames[k] = k == 0 ? (splitNames ? splitNames->value(0) : headerFields.Field(1)) : XNames[0];
        if (k == 0 || !CombineVectors) {
            AddChart();
            TChart* chart = Charts.constLast();
            chart->Title().Text.append(YNames[k] + QStringLiteral(" vs ") + XNames[k]);
            chart->BottomAxis().Title.Caption = XNames[k];
            chart->LeftAxis().Title.Caption = YNames[k];
            chart->Repaint();
        }
    }

    // 7.
    ArrangeCharts();

    // 8. One series per vector.
    const qsizetype rows = EstimateRows(file, line2Length, n);
    VectorSeries.reserve(n);
    for (int l = 0; l < n; ++l) {
        auto* series = new TFastLineSeries(m_seriesHolder);
        series->Tag = l;
        series->XValues().Order = loNone;
        series->SetParentChart(CombineVectors ? Charts[0] : Charts[l]);
        series->SetLegendTitle(YNames[l]);
        series->SetShowInLegend(CombineVectors);
        connect(series, &TFastLineSeries::OnMouseEnter, this, &TForm1::SeriesMouseEnter);
        connect(series, &TFastLineSeries::OnMouseLeave, this, &TForm1::SeriesMouseExit);
        series->DrawAllPoints = false;
        if (rows > 0)
            ReserveIfPossible(*series, rows);
        VectorSeries.append(series);
    }

    // 9. The data, from line 2 on. Whatever was read before an error is handed over before the
    // error leaves: the rows so far, and on a bad value the points of that line for the vectors
    // before it.
    if (n > 0) {
        TRowBatch batch(VectorSeries, rows);
        std::vector<std::string_view> fields;
        try {
            while (!file.Eof()) {
                const std::string_view line = file.ReadLine();
                if (SplitDataLine(line, fields, delimiters) == TLineDelimiter::None)
                    continue;
                if (fields.size() != static_cast<std::size_t>(n) + 1)
                    continue;
                double x;
                if (!ParseNumberFast(fields[0].data(), fields[0].data() + fields[0].size(), x)) {
                    batch.Flush();
                    ThrowFloatError(fields[0]);
                }
                for (int f = 0; f < n; ++f) {
                    const std::string_view field = fields[static_cast<std::size_t>(f) + 1];
                    if (!ParseNumberFast(field.data(), field.data() + field.size(), batch.Value(f))) {
                        batch.FlushBefore(f, x);
                        ThrowFloatError(field);
                    }
                }
                batch.CommitRow(x);
            }
        } catch (const EInOutError&) {
            batch.Flush();  // a read error keeps the rows read before it
            throw;
        }
        batch.Flush();
    }

    // 10. Colour.
    if (StartBlack)
        MenuItemGraphBlackClick();
    AssignSeries0Colours();
}
