#pragma once
// What the window offers beyond its base form: the menus after the four base menus, the extra
// items at the end of a base menu, and the options remembered between runs. Each feature is a
// member of TForm1 built and connected in TForm1::BuildFeatures (app/features.cpp), the one place
// where features meet the window.

#include <QString>
#include <QVariant>

class QAction;
class QMenu;
class QMenuBar;
class QSettings;

#include <memory>

// The settings file of the viewer. Only the viewer remembers options: the batch command never
// reads or writes them, so its output depends on its arguments alone.
std::unique_ptr<QSettings> OpenZintraSettings();

// A menu after the base menus, in the fixed order View, Tools; made on first use.
QMenu* ExtraMenu(QMenuBar* bar, const QString& title);

// The separator before the extra items and options at the end of a base menu, added once.
void AddExtraSeparator(QMenu* baseMenu);

// Adds an item after a separator at the end of a base menu (the separator comes once, before
// the first extra item).
QAction* AddExtraItem(QMenu* baseMenu, const char* objectName, const QString& text);

// A checkable option whose state is remembered under key while remembering is on
// (TForm1::RestoreOptions turns it on in the viewer). Off by default.
class TRememberedOption {
public:
    TRememberedOption(QAction* action, QString key) : m_action(action), m_key(std::move(key)) {}
    QAction* Action() const { return m_action; }
    const QString& Key() const { return m_key; }
private:
    QAction* m_action;
    QString m_key;
};
