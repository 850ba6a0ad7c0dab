#pragma once
// Tools|Spectrum…: the spectrum metrics of one vector over A … B when both cursors are set, else
// over the panel's view, in a dialog that recomputes on every change and copies its block as
// text or Markdown. The numbers are the batch command's (spectrum/spectrum.h).

#include "spectra/acmargins.h"
#include "spectra/spectrumpanel.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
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
class QPushButton;
class QSpinBox;
class QTableWidget;
class TFastLineSeries;
class TPanelModel;

// What the feature reads of the window, without knowing it.
struct TSpectrumHost {
    std::function<QStringList()> Names;                   // the vectors' names, in order
    std::function<const TFastLineSeries*(int k)> Series;  // vector k, or null
    std::function<std::optional<std::pair<double, double>>()> Cursors;  // A and B when both are set
    std::function<std::optional<std::pair<double, double>>()> View;     // the first panel's X range
    std::function<int()> PointerVector;   // the vector the pointer was last on, or -1
    std::function<QString()> FileName;    // the file shown, which a spectrum panel follows
    TPanelModel* Panels = nullptr;        // where spectrum panels open; none: the dialog opens none
};

class TSpectrumDialog : public QDialog {
    Q_OBJECT
public:
    TSpectrumDialog(QWidget* parent, TSpectrumHost host, TSpectrumPanels* panels);

    // Reads the vectors and the window again and recomputes; the vector under the pointer, when
    // there is one, becomes the chosen one.
    void Refresh();
    QString BlockText() const { return m_text; }
    QString BlockMarkdown() const { return m_markdown; }
    QComboBox* VectorBox() const { return m_vector; }
    QComboBox* WindowBox() const { return m_window; }
    QComboBox* PeriodsBox() const { return m_periods; }  // the record as chosen, or cut to whole periods
    QLineEdit* FundamentalEdit() const { return m_fundamental; }
    QSpinBox* PointsBox() const { return m_points; }
    QTableWidget* Block() const { return m_block; }
    QPushButton* PanelButton() const { return m_panelButton; }  // opens the spectrum as a panel
    QString ErrorText() const { return m_error; }               // empty when the numbers hold
    const TSpectrumRequest& Request() const { return m_request; }

private:
    void Compute();
    void ShowBlock(const QList<TSpectrumBlockRow>& rows);

    TSpectrumHost m_host;
    TSpectrumPanels* m_panels{};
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
    QTableWidget* m_block{};
    QPushButton* m_panelButton{};
    QLabel* m_errorLabel{};
    TSpectrumRequest m_request;
    QString m_error;
    QString m_text;
    QString m_markdown;
};

class TSpectrumFeature : public QObject {
    Q_OBJECT
public:
    TSpectrumFeature(QWidget& window, QMenu& tools, TSpectrumHost host, QObject* parent);

    QAction* Action() const { return m_action; }
    TSpectrumDialog* Dialog() const { return m_dialog; }  // made on first use
    TSpectrumPanels* Panels() const { return m_panels; }  // null without a panel model
    // Tools|AC margins…: the margins of the vector chosen in its dialog (at first the one the
    // pointer was last on, else the first that falls through 0 dB), as text, with their marks
    // on the Bode panels while the dialog is open.
    QAction* MarginsAction() const { return m_marginsAction; }
    QString MarginsText() const;
    QComboBox* MarginsVectorBox() const { return m_marginsVector; }
    QTableWidget* MarginsBlock() const { return m_marginsBlock; }
    const std::vector<QPointer<TChartMarks>>& MarginMarks() const { return m_marks; }

private:
    QWidget& m_window;
    TSpectrumHost m_host;
    QAction* m_action{};
    TSpectrumDialog* m_dialog{};
    TSpectrumPanels* m_panels{};
    QAction* m_marginsAction{};
    void ShowMargins();
    QDialog* m_margins{};
    QComboBox* m_marginsVector{};
    QTableWidget* m_marginsBlock{};
    TAcMarginsResult m_marginsResult;
    std::vector<QPointer<TChartMarks>> m_marks;
};
