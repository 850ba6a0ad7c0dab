#pragma once
// The two dialogs of a panel's right-click menu: its axis ranges typed, and one trace's style.
// Both read the panel when they open and change nothing themselves: the caller applies what
// they hold once they are accepted.

#include <QColor>
#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class TChart;
class TFastLineSeries;

// X and Y minimum and maximum, typed as numbers with an optional SI prefix (2.5m, 10u, 3meg).
// Opens with the panel's ranges as shown; OK is refused, with the reason under the fields,
// while a field does not read as a number, a minimum is not below its maximum, or a value is
// not above 0 on a logarithmic axis.
class TAxisRangesDialog : public QDialog {
    Q_OBJECT
public:
    struct TRanges {
        double XMinimum{}, XMaximum{}, YMinimum{}, YMaximum{};
    };
    TAxisRangesDialog(const TChart& chart, QWidget* parent);
    TRanges Ranges() const { return m_ranges; }
    void accept() override;

private:
    QLineEdit* m_fields[4]{};
    QLabel* m_error{};
    bool m_logX{false};
    bool m_logY{false};
    TRanges m_ranges;
};

// One trace's colour, pen width, dash and squares on its samples; the trace is chosen among the
// panel's, and the fields show the chosen one's style.
class TTraceStyleDialog : public QDialog {
    Q_OBJECT
public:
    struct TStyle {
        QColor Colour;
        int Width{1};
        Qt::PenStyle Dash{Qt::SolidLine};
        bool Markers{false};
    };
    // The traces offered at most: the panel's first ones.
    static constexpr int kMostListed = 200;
    // The dashes offered, in the order of the dash list.
    static const QVector<Qt::PenStyle>& Dashes();
    TTraceStyleDialog(const TChart& chart, QWidget* parent);
    TFastLineSeries* Trace() const;  // the one chosen
    TStyle Style() const { return m_style; }
    void accept() override;

private:
    void ShowTrace(int index);
    void ChooseColour();
    const TChart& m_chart;
    QComboBox* m_trace{};
    QLineEdit* m_colour{};
    QSpinBox* m_width{};
    QComboBox* m_dash{};
    QCheckBox* m_markers{};
    QLabel* m_error{};
    TStyle m_style;
};
