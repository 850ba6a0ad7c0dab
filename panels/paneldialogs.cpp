/*
 * Builds two forms over a chart and turns what the user enters into a plain result struct. Each
 * constructor copies the chart's current values into widgets, and OK runs the class's own
 * accept(), which either shows a message and keeps the dialog open or stores the result and
 * closes. Ranges() and Style() hold defaults until that happens, so they are meant to be read
 * after an accepted exec(). The style dialog also keeps a reference to its chart, because choosing
 * another trace reloads the fields from it; the chart must therefore stay alive as long as the
 * dialog does.
 */
#include "panels/paneldialogs.h"

#include "chart/axisformat.h"
#include "chart/chart.h"
#include "chart/chartaxis.h"
#include "chart/fastlineseries.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>

namespace {

// The shortest text that reads back as the same double, so a field left alone changes nothing.
QString ExactText(double value)
{
    // The shortest form of a double takes at most 24 characters, so 32 always hold it and the
    // error code needs no check. to_chars writes no terminating zero, which is why the length
    // comes from result.ptr.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QDialogButtonBox* OkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // accept is virtual, so connecting the base class's slot still runs the override of the dialog
    // passed in, and its checks come before closing.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// The label starts hidden and takes no room in the layout until an accept() refuses the input and
// shows it.
QLabel* ErrorLabel(QDialog* dialog)
{
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("PanelDialogError"));
    label->setStyleSheet(QStringLiteral("color: #b00020"));
    label->hide();
    return label;
}

}  // namespace

TAxisRangesDialog::TAxisRangesDialog(const TChart& chart, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AxisRangesDialog"));
    setWindowTitle(QStringLiteral("Axis ranges"));
    const TChartAxis& x = chart.BottomAxis();
    const TChartAxis& y = chart.LeftAxis();
    // The scale of each axis is taken once, at opening, and accept() judges the typed values by
    // it.
    m_logX = x.LogarithmicShown();
    m_logY = y.LogarithmicShown();
    // The order X minimum, X maximum, Y minimum, Y maximum is shared by the three arrays here, by
    // m_fields and by accept(), which takes indices 0 and 1 as X and 2 and 3 as Y.
    const double values[4] = {x.Minimum(), x.Maximum(), y.Minimum(), y.Maximum()};
    const char* const names[4] = {"AxisXMinimum", "AxisXMaximum", "AxisYMinimum", "AxisYMaximum"};
    const QString labels[4] = {QStringLiteral("X minimum"), QStringLiteral("X maximum"), QStringLiteral("Y minimum"),
                               QStringLiteral("Y maximum")};
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        m_fields[i] = new QLineEdit(ExactText(values[i]), this);
        m_fields[i]->setObjectName(QString::fromLatin1(names[i]));
        form->addRow(labels[i], m_fields[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Numbers may end in an SI prefix: 2.5m, 10u, 3meg, 1.5k."), this));
    m_error = ErrorLabel(this);
    layout->addWidget(m_error);
    layout->addWidget(OkCancel(this));
}

void TAxisRangesDialog::accept()
{
    const QString labels[4] = {QStringLiteral("X minimum"), QStringLiteral("X maximum"), QStringLiteral("Y minimum"),
                               QStringLiteral("Y maximum")};
    double read[4]{};
    QString problem;
    // The loop ends at the first bad field, so the message names that one only: with fields 1 and
    // 3 both unreadable, the user hears of X maximum first.
    for (int i = 0; i < 4 && problem.isEmpty(); ++i) {
        if (!TEngineeringFormat::Read(m_fields[i]->text(), read[i]))
            problem = labels[i] + QStringLiteral(": \"") + m_fields[i]->text() + QStringLiteral("\" is not a number");
        else if ((i < 2 ? m_logX : m_logY) && read[i] <= 0)
            problem = labels[i] + QStringLiteral(": a logarithmic axis needs a value above 0");
    }
    // Written as a negated "less than" so that equal ends are refused too (5 and 5 fails), as
    // would be a NaN, which compares false with everything.
    if (problem.isEmpty() && !(read[0] < read[1]))
        problem = QStringLiteral("X minimum must be below X maximum");
    if (problem.isEmpty() && !(read[2] < read[3]))
        problem = QStringLiteral("Y minimum must be below Y maximum");
    if (!problem.isEmpty()) {
        // Returning without calling QDialog::accept() leaves the dialog running with the typed
        // text intact.
        m_error->setText(problem);
        m_error->show();
        return;
    }
    // Reached only when all four values have passed, so m_ranges never holds a half-checked set.
    m_ranges = {read[0], read[1], read[2], read[3]};
    QDialog::accept();
}

// The position in this list is the row in the dash combo box: row 3, "Dash dot", is DashDotLine. A
// dash added here needs its label at the same place in the constructor.
const QVector<Qt::PenStyle>& TTraceStyleDialog::Dashes()
{
    static const QVector<Qt::PenStyle> dashes = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                                 Qt::DashDotDotLine};
    return dashes;
}

TTraceStyleDialog::TTraceStyleDialog(const TChart& chart, QWidget* parent) : QDialog(parent), m_chart(chart)
{
    setObjectName(QStringLiteral("TraceStyleDialog"));
    setWindowTitle(QStringLiteral("Trace style"));
    m_trace = new QComboBox(this);
    m_trace->setObjectName(QStringLiteral("TraceStyleTrace"));
    // Rows are added in series order from 0, so a row number is also the series index, which
    // Trace() and ShowTrace() rely on. A chart of 250 series gives 200 rows.
    for (int s = 0; s < std::min(chart.SeriesCount(), kMostListed); ++s)
        m_trace->addItem(chart.Series(s)->LegendTitle());
    m_colour = new QLineEdit(this);
    m_colour->setObjectName(QStringLiteral("TraceStyleColour"));
    auto* pick = new QPushButton(QStringLiteral("Choose…"), this);
    pick->setObjectName(QStringLiteral("TraceStyleChooseColour"));
    connect(pick, &QPushButton::clicked, this, &TTraceStyleDialog::ChooseColour);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(m_colour);
    colourRow->addWidget(pick);
    m_width = new QSpinBox(this);
    m_width->setObjectName(QStringLiteral("TraceStyleWidth"));
    // The spin box clamps whatever it is given to this range, so the accepted width is always from
    // 1 to 10.
    m_width->setRange(1, 10);
    m_dash = new QComboBox(this);
    m_dash->setObjectName(QStringLiteral("TraceStyleDash"));
    m_dash->addItems({QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"), QStringLiteral("Dash dot"),
                      QStringLiteral("Dash dot dot")});
    m_markers = new QCheckBox(QStringLiteral("Markers on the samples"), this);
    m_markers->setObjectName(QStringLiteral("TraceStyleMarkers"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Trace"), m_trace);
    form->addRow(QStringLiteral("Colour"), colourRow);
    form->addRow(QStringLiteral("Width"), m_width);
    form->addRow(QStringLiteral("Dash"), m_dash);
    form->addRow(QString(), m_markers);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    m_error = ErrorLabel(this);
    layout->addWidget(m_error);
    layout->addWidget(OkCancel(this));
    // Connected only after the combo box is filled: the first addItem changes the current index,
    // and ShowTrace would then run before the other fields exist. The first trace is shown by the
    // explicit call instead.
    connect(m_trace, &QComboBox::currentIndexChanged, this, &TTraceStyleDialog::ShowTrace);
    ShowTrace(0);
}

// The row is looked up in the chart at each call, not remembered as a pointer. The result is null
// when the list is empty (row -1) or the chart now has fewer series than the row needs.
TFastLineSeries* TTraceStyleDialog::Trace() const
{
    const int index = m_trace->currentIndex();
    return index >= 0 && index < m_chart.SeriesCount() ? m_chart.Series(index) : nullptr;
}

// Overwrites every field, so edits made for one trace are dropped when another is chosen; the
// accepted style belongs to the trace selected at the end.
void TTraceStyleDialog::ShowTrace(int index)
{
    if (index < 0 || index >= m_chart.SeriesCount())
        return;
    const TFastLineSeries& s = *m_chart.Series(index);
    m_colour->setText(s.SeriesColor().name());
    m_width->setValue(s.LinePenWidth());
    // indexOf gives -1 for a pen style that is not offered, and max turns that into row 0, Solid.
    m_dash->setCurrentIndex(std::max(0, static_cast<int>(Dashes().indexOf(s.LinePenStyle()))));
    m_markers->setChecked(s.SampleMarkers());
}

void TTraceStyleDialog::ChooseColour()
{
    const QColor chosen = QColorDialog::getColor(QColor::fromString(m_colour->text()), this, QStringLiteral("Trace colour"),
                                                 QColorDialog::DontUseNativeDialog);
    // Cancelling the colour dialog returns an invalid colour, and the typed text then stays as it
    // was.
    if (chosen.isValid())
        m_colour->setText(chosen.name());
}

void TTraceStyleDialog::accept()
{
    const QColor colour = QColor::fromString(m_colour->text().trimmed());
    if (!colour.isValid()) {
        m_error->setText(QStringLiteral("Colour: \"") + m_colour->text() +
                         QStringLiteral("\" is no colour (a name such as red, or #rrggbb)"));
        m_error->show();
        return;
    }
    // value() falls back to a solid line if the combo box has no current row.
    m_style = {colour, m_width->value(), Dashes().value(m_dash->currentIndex(), Qt::SolidLine), m_markers->isChecked()};
    QDialog::accept();
}
