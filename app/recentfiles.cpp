/*
 * Keeps a newest-first list of loaded paths and offers it as a submenu. The form's load signal
 * puts a path on top and its options signal merges in the stored list; both end in Changed, which
 * saves and enables or disables the parent item. Entries are built only when the menu is about to
 * open, testing each file then. Choosing one tests the file again and either loads it through the
 * form, whose signal then reorders the list, or drops it.
 */
#include "app/recentfiles.h"

#include "app/plot.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QStyleOptionMenuItem>
#include <QToolTip>

namespace {

// Gives one spelling per path so duplicates compare equal: in /d, both "x/../a.csv" and "/d/a.csv"
// become "/d/a.csv". Symbolic links are not resolved, so a link and its target stay separate
// entries.
QString Canonical(const QString& fileName)
{
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
}

}  // namespace

void TRecentMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (action && action->property("zintraStale").toBool()) {
        // Only the drawing option changes; the action stays enabled and can still be triggered.
        option->state &= ~QStyle::State_Enabled;
        option->palette.setCurrentColorGroup(QPalette::Disabled);
    }
}

bool TRecentMenu::DrawnGreyed(const QAction* action) const
{
    QStyleOptionMenuItem option;
    initStyleOption(&option, action);
    return !(option.state & QStyle::State_Enabled);
}

TRecentFiles::TRecentFiles(TForm1& form) : QObject(&form), m_form(form)
{
    setObjectName(QStringLiteral("RecentFiles"));
    m_item = AddExtraItem(form.MenuItemFile, "MenuItemFileRecent", QStringLiteral("Recent files"));
    m_menu = new TRecentMenu(QStringLiteral("Recent files"), &form);
    m_menu->setObjectName(QStringLiteral("MenuItemFileRecentMenu"));
    m_item->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &TRecentFiles::Rebuild);

    // The window's F5 action itself becomes the menu item, so the key has one owner.
    m_reload = form.findChild<QAction*>(QStringLiteral("ActionReload"));
    if (!m_reload) {
        m_reload = new QAction(&form);
        m_reload->setObjectName(QStringLiteral("ActionReload"));
    }
    m_reload->setText(QStringLiteral("Reload"));
    form.MenuItemFile->addAction(m_reload);

    // The form emits this only after a load finishes without an exception, so a failed load never
    // enters the list.
    connect(&form, &TForm1::FileLoaded, this, &TRecentFiles::Add);
    connect(&form, &TForm1::OptionsRestored, this, &TRecentFiles::Restore);
    m_item->setEnabled(false);
}

bool TRecentFiles::Opens(const QString& fileName)
{
    const QFileInfo info(fileName);
    // Tested before opening, because opening a named pipe could block the window.
    if (!info.isFile())
        return false;
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly);
}

void TRecentFiles::Add(const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    const QString path = Canonical(fileName);
    // Removing first makes a repeated load move up: A,B,C with C loaded again becomes C,A,B.
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > kMaxFiles)
        m_files.removeLast();
    Changed();
}

void TRecentFiles::Remove(const QString& fileName)
{
    m_files.removeAll(fileName);
    Changed();
}

void TRecentFiles::Changed()
{
    Save();
    // The entries are made afresh each time the menu opens (an entry may be the one whose
    // handler is running now); only whether there is anything to open changes here.
    m_item->setEnabled(!m_files.isEmpty());
}

void TRecentFiles::Restore()
{
    // Set before Changed, so that the merged list is written back.
    m_remember = true;
    const QStringList kept = OpenZintraSettings()->value(kSettingsKey).toStringList();
    // What this run loaded before the list was read stays on top.
    QStringList files = m_files;
    // With B loaded already and A,B,C kept, the result is B,A,C.
    for (const QString& path : kept)
        if (!path.isEmpty() && !files.contains(path))
            files << path;
    while (files.size() > kMaxFiles)
        files.removeLast();
    m_files = files;
    Changed();
}

void TRecentFiles::Save() const
{
    // Until Restore has run, an early Add must not overwrite the stored list.
    if (m_remember)
        OpenZintraSettings()->setValue(kSettingsKey, m_files);
}

void TRecentFiles::Rebuild()
{
    m_menu->clear();
    for (const QString& path : std::as_const(m_files)) {
        QAction* entry = m_menu->addAction(QDir::toNativeSeparators(path));
        entry->setData(path);
        if (!Opens(path)) {
            entry->setProperty("zintraStale", true);
            entry->setToolTip(QStringLiteral("No longer opens: choosing it removes it from the list"));
        }
        // The path is captured by value, since handling the entry changes m_files.
        connect(entry, &QAction::triggered, this, [this, path] { Open(path); });
    }
}

void TRecentFiles::Open(const QString& fileName)
{
    if (!Opens(fileName)) {
        m_lastNote = QStringLiteral("%1 no longer opens and was removed from Recent files.")
                         .arg(QDir::toNativeSeparators(fileName));
        Remove(fileName);
        QToolTip::showText(m_form.MainMenu1->mapToGlobal(QPoint(0, m_form.MainMenu1->height())), m_lastNote,
                           &m_form);
        return;
    }
    m_form.LoadFileFromMenu(fileName);
}

void TForm1::LoadFileFromMenu(const QString& fileName)
{
    LoadFileAs(fileName, TLoadOrigin::Menu);  // remembered for F5 and the watch once opened
}
