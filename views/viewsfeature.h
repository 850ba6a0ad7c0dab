#pragma once
// Saved views on the panels: what the panels show now as a TSavedView, and a saved view applied
// to the file shown (the window's File|Save view… and File|Apply view…, the start-up --view and
// the batch command all go through CaptureView and ApplyView).
//
// Applying: the panels are first separated (one per vector), then grouped, closed, ordered and
// reversed as the view says, each vector found by its name (exactly, else ignoring case, as
// compare matches runs). Names the view gives that the file lacks are listed, never dropped
// unsaid; so are computed vectors that cannot be made from the file. The runs' settings and the
// spectrum panels follow the panels; a spectrum panel open already is not opened twice.

#include "columns/valuebuffer.h"
#include "views/savedview.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QWidget;
class TCursorTool;
class TPanelMenu;
class TPanelModel;
class TViewOptions;

struct TViewsHost {
    TPanelModel* Panels{};
    TViewOptions* Options{};
    TPanelMenu* PanelMenu{};
    TCursorTool* Cursors{};                            // null: the view's cursors are not applied
    std::function<TValueBuffer()> FirstColumn;         // the X column of the file shown
    std::function<bool()> Black;
    std::function<void(bool)> SetBlack;                // through the Graph menu's commands
    std::function<void()> Combine;
    std::function<void()> Separate;
    std::function<void(int)> Close;
    std::function<void(int)> Reverse;
    std::function<QList<QPair<QString, QString>>()> Computed;
    // Adds a computed vector; the reason when it cannot be made, empty when it was.
    std::function<QString(const QString& name, const QString& expression)> AddComputed;
    std::function<QString()> Meas;                     // the measurement statements shown; null: none kept
    std::function<void(const QString&)> RunMeas;       // runs and shows statements
    std::function<std::optional<TSavedRuns>()> Runs;   // the runs' settings, none when there is nothing to keep
    // Sets them; the labels of hidden or highlighted runs the file lacks.
    std::function<QStringList(const TSavedRuns&)> SetRuns;
    std::function<QVector<TSavedSpectrum>()> Spectra;  // the spectrum panels open
    // Opens a spectrum panel; the reason when it cannot be made, empty when it was.
    std::function<QString(const TSavedSpectrum&)> OpenSpectrum;
};

TSavedView CaptureView(const TViewsHost& host);

struct TViewApplied {
    QStringList missing;  // names the view gives that the file lacks, each once
    QStringList notes;    // computed vectors not made, keys passed over: one line each
};
TViewApplied ApplyView(const TViewsHost& host, const TSavedView& view);

// The index of name in names: exactly, else ignoring case; -1 when neither.
int FindVectorName(const QStringList& names, const QString& name);

// The note of an applied view for the note bar; empty when all of it applied.
QString AppliedNote(const TViewApplied& applied);

// File|Save view… and File|Apply view….
struct TViewsCommandsHost {
    std::function<QAction*(const char* objectName, const QString& text)> AddFileItem;
    std::function<TViewsHost()> Views;
    std::function<void(const QString& text)> SetNote;   // the window's note of views; empty clears it
    std::function<void(const QString& message)> ShowError;
    QWidget* DialogParent{};
};

class TViewsCommands : public QObject {
    Q_OBJECT
public:
    TViewsCommands(TViewsCommandsHost host, QObject* parent);

    // The commands behind the items, without the dialogs. Each shows its failure and returns false.
    bool SaveTo(const QString& fileName);
    bool ApplyFrom(const QString& fileName);

    QAction* SaveAction() const { return m_save; }
    QAction* ApplyAction() const { return m_apply; }

private:
    TViewsCommandsHost m_host;
    QAction* m_save{};
    QAction* m_apply{};
};

// Reads and applies a view file to what host shows; the note to show, or the error (error set).
struct TViewFileResult {
    QString error;
    TViewApplied applied;
};
TViewFileResult ApplyViewFile(const TViewsHost& host, const QString& fileName);
