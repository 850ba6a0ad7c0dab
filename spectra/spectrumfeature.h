#pragma once
// Tools|Spectrum…: the spectrum metrics of one vector over A … B when both cursors are set, else
// over the panel's view, in a dialog that recomputes on every change and copies its block as
// text or Markdown. The numbers are the batch command's (spectrum/spectrum.h).

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSpinBox;
class TFastLineSeries;

// What the feature reads of the window, without knowing it.
struct TSpectrumHost {
    std::function<QStringList()> Names;                   // the vectors' names, in order
    std::function<const TFastLineSeries*(int k)> Series;  // vector k, or null
    std::function<std::optional<std::pair<double, double>>()> Cursors;  // A and B when both are set
    std::function<std::optional<std::pair<double, double>>()> View;     // the first panel's X range
};

class TSpectrumDialog : public QDialog {
    Q_OBJECT
public:
    TSpectrumDialog(QWidget* parent, TSpectrumHost host);

    // Reads the vectors and the window again and recomputes.
    void Refresh();
    QString BlockText() const { return m_text; }
    QString BlockMarkdown() const { return m_markdown; }
    QComboBox* VectorBox() const { return m_vector; }
    QComboBox* WindowBox() const { return m_window; }
    QComboBox* PeriodsBox() const { return m_periods; }  // the record as chosen, or cut to whole periods

private:
    void Compute();

    TSpectrumHost m_host;
    QComboBox* m_vector{};
    QComboBox* m_window{};
    QDoubleSpinBox* m_beta{};
    QSpinBox* m_points{};
    QLineEdit* m_fundamental{};
    QSpinBox* m_harmonics{};
    QCheckBox* m_fold{};
    QCheckBox* m_linear{};
    QLabel* m_coherent{};
    QComboBox* m_periods{};
    QPlainTextEdit* m_block{};
    QString m_text;
    QString m_markdown;
};

class TSpectrumFeature : public QObject {
    Q_OBJECT
public:
    TSpectrumFeature(QWidget& window, QMenu& tools, TSpectrumHost host, QObject* parent);

    QAction* Action() const { return m_action; }
    TSpectrumDialog* Dialog() const { return m_dialog; }  // made on first use
    // Tools|AC margins…: the block of the first db(NAME) with its ph(NAME), as text.
    QAction* MarginsAction() const { return m_marginsAction; }
    QString MarginsText() const;

private:
    QWidget& m_window;
    TSpectrumHost m_host;
    QAction* m_action{};
    TSpectrumDialog* m_dialog{};
    QAction* m_marginsAction{};
    QDialog* m_margins{};
    QPlainTextEdit* m_marginsBlock{};
};
