#pragma once
// File|Recent files and File|Reload. The list holds the last kMaxFiles files loaded
// successfully, newest first, each once; the viewer keeps it between runs (settings key
// kSettingsKey) from the moment TForm1::RestoreOptions runs, so tests and the batch command
// never read or change it. An entry whose file no longer opens is drawn greyed; choosing it
// removes it with a short note instead of an error box.

#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class TForm1;

// Greys the entries marked stale while leaving them enabled, so choosing one still reaches the
// handler that removes it.
class TRecentMenu : public QMenu {
public:
    using QMenu::QMenu;
    bool DrawnGreyed(const QAction* action) const;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};

class TRecentFiles : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxFiles = 8;
    static inline const QString kSettingsKey = QStringLiteral("file/recent");

    explicit TRecentFiles(TForm1& form);

    const QStringList& Files() const { return m_files; }
    TRecentMenu* Menu() const { return m_menu; }
    QAction* ReloadAction() const { return m_reload; }
    // The note shown for the last entry that no longer opened.
    const QString& LastNote() const { return m_lastNote; }

    // A successful load of fileName: it moves to the top.
    void Add(const QString& fileName);
    // Reads the kept list and keeps every change from now on.
    void Restore();
    // Loads entry fileName as File|Load would, or removes it when it no longer opens.
    void Open(const QString& fileName);
    static bool Opens(const QString& fileName);

private:
    void Remove(const QString& fileName);
    void Changed();
    void Save() const;
    void Rebuild();  // the menu's entries, greyed where the file no longer opens

    TForm1& m_form;
    QAction* m_item{};  // File|Recent files, which opens m_menu
    TRecentMenu* m_menu{};
    QAction* m_reload{};
    QStringList m_files;
    QString m_lastNote;
    bool m_remember{false};
};
