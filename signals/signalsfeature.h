#pragma once
// The signal browser: Tools|Signals (Ctrl+F) docks a tree of the vectors' names, split into
// scopes, with a filter; its check boxes show and hide a vector on the panels, and its items are
// dragged onto a panel (they join it, as Combine does for that panel) or onto empty space (a new
// panel). File|Save signal set… and Load signal set… keep the shown vectors as a text file of
// names or patterns. The panels are reached through the panel model only.
//
// A hidden vector's series leaves its panel; a panel left with none goes as Close does, and the
// vector shown again comes back to its panel, or to a new panel where that one was.

#include "data/signalnames.h"
#include "tasks/taskpool.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QSettings;
class QTreeView;
class TChart;
class TPanelModel;
class TSignalModel;

// What the browser takes of the window besides the panel model.
struct TSignalsHost {
    QMenu* Tools{};  // gets Signals
    // Adds an item after the separator at the end of File; null: no file items (the batch command).
    std::function<QAction*(const char* objectName, const QString& text)> AddFileItem;
    std::function<void()> Recolour;  // the scheme and the palette dealt again, after a panel is made
    std::function<void(const QString&)> ShowError;
    // Where the dock's filter mode, case folding and flat list are remembered; null: nowhere.
    std::function<std::unique_ptr<QSettings>()> Settings;
};

class TSignalsFeature : public QObject {
    Q_OBJECT
public:
    TSignalsFeature(QMainWindow& window, QWidget& clientArea, TPanelModel& panels, TSignalsHost host);
    ~TSignalsFeature() override;

    QAction* SignalsAction() const { return m_signalsAction; }
    QAction* SaveSetAction() const { return m_saveSet; }
    QAction* LoadSetAction() const { return m_loadSet; }
    void ShowBrowser(bool show);
    QDockWidget* Dock() const { return m_dock; }  // made on first show
    TSignalModel& Model() const { return *m_model; }
    QTreeView* View() const { return m_view; }
    QLineEdit* FilterEdit() const { return m_filterEdit; }
    QComboBox* ModeBox() const { return m_mode; }
    QCheckBox* IgnoreCaseBox() const { return m_ignoreCase; }
    QCheckBox* FlatBox() const { return m_flat; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* ErrorLabel() const { return m_error; }
    QPushButton* ShowOnlyMatchingButton() const { return m_showOnly; }
    QPushButton* ShowAllButton() const { return m_showAll; }
    // True once the tree of the current names is in the model (it is built on a worker).
    bool TreeReady() const;

    // Shows vectors (or hides them) on the panels.
    void SetShown(const std::vector<int>& vectors, bool show);
    // Shows the vectors whose entry is non-zero and hides the others.
    void ShowOnly(const std::vector<char>& shown);
    // Whether vector k's series is on a panel.
    bool IsShown(int vector) const;
    // The vectors join panel (null: a new panel after the others).
    void DropVectors(const std::vector<int>& vectors, TChart* panel);

    // The shown vectors' names, one a line; false when the file cannot be written.
    bool SaveSignalSet(const QString& fileName) const;
    // Shows only the vectors the file names (names or patterns, one a line); false when it
    // cannot be read.
    bool LoadSignalSet(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildDock();
    void PanelsChanging();  // where each shown vector is, for those a command takes off
    void PanelsChanged();
    void RebuildTree();   // the current names' tree, on a worker
    void ApplyFilter();   // the filter field's text over the names
    void SyncShown();     // the check boxes from the panels
    void TitleJoined(TChart* panel);  // a panel of several vectors titled as Combine titles it
    TChart* NewPanelFor(int vector);

    QMainWindow& m_window;
    QWidget& m_clientArea;
    TPanelModel& m_panels;
    TSignalsHost m_host;
    TSignalModel* m_model{};
    QAction* m_signalsAction{};
    QAction* m_saveSet{};
    QAction* m_loadSet{};
    QDockWidget* m_dock{};
    QTreeView* m_view{};
    QLineEdit* m_filterEdit{};
    QComboBox* m_mode{};
    QCheckBox* m_ignoreCase{};
    QCheckBox* m_flat{};
    QLabel* m_count{};
    QLabel* m_error{};
    QPushButton* m_showOnly{};
    QPushButton* m_showAll{};
    // Where each vector was shown last: its panel and that panel's place in the grid.
    struct THome {
        QPointer<TChart> Panel;
        int Index{-1};
    };
    std::vector<THome> m_homes;
    std::vector<THome> m_before;  // per vector, before the change in progress
    QStringList m_treeNames;  // the names the model's tree (or the one being built) is of
    int m_generation{0};      // of the tree being built: a late result of older names is dropped
    bool m_treeReady{false};
    Tasks::TTask m_build;     // waited for when this object goes
};
