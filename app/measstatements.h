#pragma once
// Tools|Run measurements…: the statements of a .meas file (or a netlist's .meas lines) run on the
// file shown, their results in a dock with a copyable table. The statements are run again on
// every file loaded after, so the same checks follow each new run.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QMainWindow;
class QMenu;
class QTableWidget;
struct TDataTable;

class TMeasStatementsCommand : public QObject {
    Q_OBJECT
public:
    TMeasStatementsCommand(QMainWindow& window, QMenu& tools, std::function<std::shared_ptr<const TDataTable>()> table);

    QAction* Action() const { return m_action; }
    // Runs the statements of fileName on the file shown and shows them; false (with a message
    // box) when no file is shown or fileName cannot be read.
    bool RunFile(const QString& fileName);
    // Runs statements given as text (a saved view's) and shows them; run again on each load, as
    // a file's are, until another file or text is run.
    void RunText(const QString& text);
    // The statements shown now, from a file or a text; empty while none ran.
    QString Text() const { return m_text; }
    // The table as tab-separated text, a title row first: what Copy puts on the clipboard.
    QString TabSeparated() const;
    QTableWidget* Table() const { return m_table; }
    QDockWidget* Dock() const { return m_dock; }

public slots:
    void FileLoaded();

private:
    QMainWindow& m_window;
    std::function<std::shared_ptr<const TDataTable>()> m_tableOf;
    QAction* m_action{};
    QDockWidget* m_dock{};
    QLabel* m_source{};
    QTableWidget* m_table{};
    QString m_fileName;  // the statements last run, run again on each load
    QString m_text;      // their text, as last shown

    void Choose();
    void Show(const QString& text);
    void MakeDock();
};
