#pragma once
// The main window. Declared once here; its methods are defined in the folder of the subsystem
// they belong to (app, data, panels, readout, export).

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>

class QAction;
class QFileDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QWidget;
class TChart;
class TChartAxis;
class TFastLineSeries;
class TSpeedButton;
class TTextFile;

using TAlphaColor = std::uint32_t;  // ARGB, alpha in the top byte
using TSeriesPalette = std::array<TAlphaColor, 11>;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The window's shared state, under the names every subsystem uses.
    QVector<TChart*> Charts;
    QVector<TSpeedButton*> CloseButtons;
    QVector<TSpeedButton*> ReverseButtons;
    QVector<TFastLineSeries*> VectorSeries;
    QStringList YNames;
    QStringList XNames;
    TAlphaColor BackgroundColour{0xFFFFFFFF};
    TAlphaColor ForegroundColour{0xFF000000};
    TSeriesPalette SeriesPalette{};
    bool StartBlack{false};
    bool CombineVectors{false};

    // Components, under their designer names.
    QWidget* ClientArea{};  // the central widget; panels and the read-out box live on it
    QMenuBar* MainMenu1{};
    QMenu* MenuItemFile{};
    QMenu* MenuItemGraph{};
    QMenu* MenuItemHelp{};
    QMenu* MenuItemOutput{};
    QAction* MenuItemFileLoad{};
    QAction* MenuItemGraphCombine{};
    QAction* MenuItemGraphSeparate{};
    QAction* MenuItemGraphBlack{};
    QAction* MenuItemGraphWhite{};
    QAction* MenuItemHelpAbout{};
    QAction* MenuItemHelpHelp{};
    QAction* MenuItemOutputSVG{};
    QFileDialog* OpenDialogCSV{};
    QFileDialog* SaveDialogSVG{};
    QWidget* Rectangle1{};
    QLabel* LabelVector{};
    QLabel* LabelCoordX{};
    QLabel* LabelCoordY{};

    // Start-up (app/): arguments without the program name. Throws what the start-up load
    // does not catch.
    void FormCreate(const QStringList& arguments);
    void StartupLoad(const QString& fileName);
    static QString AboutText();
    static QString HelpText();  // lines separated by single carriage returns

    // Loading (data/).
    void LoadCSVFile(TTextFile& file);

    // Panels (panels/).
    void AddChart();
    void ArrangeCharts();
    void ApplyColourScheme();
    void ChartCloseClick(int cSB);
    void ReverseChart(int rC);

public slots:
    void FormResize();
    void MenuItemFileLoadClick();
    void MenuItemHelpAboutClick();
    void MenuItemHelpHelpClick();
    void MenuItemGraphCombineClick();
    void MenuItemGraphSeparateClick();
    void MenuItemGraphBlackClick();
    void MenuItemGraphWhiteClick();
    void AssignSeries0Colours();
    void MenuItemOutputSVGClick();

    void ChartMouseUp(TSpeedButton* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                      double x, double y);
    void ChartReverseMouseUp(TSpeedButton* sender, Qt::MouseButton button,
                             Qt::KeyboardModifiers shift, double x, double y);

    // Read-out (readout/).
    void SeriesMouseEnter(TFastLineSeries* sender);
    void SeriesMouseExit(TFastLineSeries* sender);
    void ChartMouseMove(TChart* sender, Qt::KeyboardModifiers shift, double x, double y);
    void ChartMouseExit(TChart* sender);
    void ChartGetAxisLabel(TChartAxis* sender, TFastLineSeries* series, int valueIndex,
                           QString& labelText);

public:
    // Export (export/).
    void WriteChartSVG(int panelIndex, const QString& folder, const QString& baseName);
    // The file name of panel panelIndex: folder + baseName + "-" + index + "-" + the title line
    // through KeepNameChars + ".svg".
    QString ChartSVGFileName(int panelIndex, const QString& folder, const QString& baseName) const;
    // Writes panel panelIndex to fileName. False when the file cannot be created (nothing
    // written); throws EInOutError when writing fails or the name is too long.
    bool WriteChartSVGFile(int panelIndex, const QString& fileName);
    // Every panel as the Output menu writes it after its dialog, with chosenPath as the chosen
    // path; a panel whose file cannot be created is skipped and listed in failed.
    QStringList WriteAllChartsSVG(const QString& chosenPath, QStringList* failed = nullptr);

private:
    void BuildForm();  // the form description: every component with its settings

    // Each subsystem adds its private members in its own block below.
    // --- app ---
    // --- data ---
    // --- panels ---
    // --- readout ---
    // --- export ---
    void OfferSVGPath(const QString& path);  // what the save dialog shows on its next use
};
