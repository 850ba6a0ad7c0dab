#pragma once
// Remembered options in tests: a private settings folder for the whole test process, and a guard
// that empties the settings before and after a test that turns options on, so tests stay
// independent in one process and in any order.
#include "app/features.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

class TTestSettingsFolder {
public:
    TTestSettingsFolder() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path()); }
private:
    QTemporaryDir m_dir;
};

class TSettingsGuard {
public:
    TSettingsGuard() { Clear(); }
    ~TSettingsGuard() { Clear(); }
private:
    static void Clear() { OpenZintraSettings()->clear(); }
};
