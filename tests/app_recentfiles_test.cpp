// File|Recent files: successful loads only, newest first, capped, kept between runs once the
// viewer remembers, and entries that no longer open greyed and removed with a note.

#include "app/plot.h"
#include "app/recentfiles.h"
#include "printers.h"
#include "settings_guard.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The default text has one vector, v, and so gives one panel. The path is cleaned because tests
// compare it as a string with the stored entries, and the file is closed on return, before
// anything loads it.
QString WriteInput(const QTemporaryDir& dir, const QString& name, const QByteArray& text = "t,v\n0,1\n1,2\n")
{
    const QString path = QDir::cleanPath(dir.filePath(name));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

TRecentFiles& Recent(TForm1& form)
{
    auto* recent = form.findChild<TRecentFiles*>();
    // ASSERT_TRUE works only in functions returning void, so a missing object is reported by an
    // exception, which GoogleTest turns into a failure of the running test.
    if (!recent)
        throw std::runtime_error("no TRecentFiles");
    return *recent;
}

QStringList Entries(TForm1& form)
{
    QMenu* menu = Recent(form).Menu();
    // Qt sends this signal just before a menu pops up. Emitting it by hand runs the menu's
    // preparation without opening a popup, which would need to be closed again.
    emit menu->aboutToShow();
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->data().toString();
    return entries;
}

TEST(RecentFiles, NewestFirstEachOnceCappedAtEight)
{
    const QTemporaryDir dir;
    TForm1 form;
    QStringList paths;
    // Ten loads against a cap of eight leave run9 down to run2. Each load is awaited before the
    // next begins, so the order of the list is settled.
    for (int i = 0; i < 10; ++i) {
        paths << WriteInput(dir, QStringLiteral("run%1.csv").arg(i));
        form.LoadFileFromMenu(paths.last());
        ASSERT_TRUE(WaitForLoad(form));
    }
    // run4 is already listed, so it moves from sixth place to first and the length stays eight.
    // Were it added as new, run2 would drop off the end.
    form.LoadFileFromMenu(paths[4]);  // again: moves to the top
    ASSERT_TRUE(WaitForLoad(form));
    const QStringList expected = {paths[4], paths[9], paths[8], paths[7], paths[6], paths[5], paths[3], paths[2]};
    EXPECT_EQ(Recent(form).Files(), expected);
    EXPECT_EQ(Entries(form), expected);
    EXPECT_EQ(form.Charts.size(), 1) << "each entry loaded like File|Load";
}

TEST(RecentFiles, OnlyLoadsWithoutAnErrorCount)
{
    const QTemporaryDir dir;
    TForm1 form;
    // This file is never created, so the load fails; with nothing listed, the menu item must be
    // disabled as well.
    form.LoadFileFromMenu(dir.filePath(QStringLiteral("missing.csv")));
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_TRUE(Recent(form).Files().isEmpty());
    EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("MenuItemFileRecent"))->isEnabled());
    const QString good = WriteInput(dir, QStringLiteral("good.csv"));
    form.StartupLoad(good);
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(Recent(form).Files(), QStringList{good});
    EXPECT_TRUE(form.findChild<QAction*>(QStringLiteral("MenuItemFileRecent"))->isEnabled());
}

TEST(RecentFiles, KeptBetweenRunsOnlyOnceTheViewerRemembers)
{
    // Declared before the forms, so it is destroyed after them and still covers anything they do
    // to the settings while closing.
    const TSettingsGuard guard;
    const QTemporaryDir dir;
    const QString a = WriteInput(dir, QStringLiteral("a.csv"));
    const QString b = WriteInput(dir, QStringLiteral("b.csv"));
    {
        TForm1 notRemembering;  // as a test or the batch command: nothing read or kept
        notRemembering.LoadFileFromMenu(a);
        ASSERT_TRUE(WaitForLoad(notRemembering));
        EXPECT_FALSE(OpenZintraSettings()->contains(TRecentFiles::kSettingsKey));
    }
    {
        // The inner scope destroys this window before the next one is made, so the list can reach
        // the second only through the settings.
        TForm1 first;
        first.RestoreOptions();
        first.LoadFileFromMenu(a);
        ASSERT_TRUE(WaitForLoad(first));
        first.LoadFileFromMenu(b);
        ASSERT_TRUE(WaitForLoad(first));
    }
    TForm1 second;
    EXPECT_TRUE(Recent(second).Files().isEmpty()) << "read only by RestoreOptions";
    second.RestoreOptions();
    EXPECT_EQ(Recent(second).Files(), (QStringList{b, a}));
}

TEST(RecentFiles, AnEntryThatNoLongerOpensIsGreyedAndRemovedWithANote)
{
    const TSettingsGuard guard;
    const QTemporaryDir dir;
    // Two vectors here against one in gone.csv, so the panel count tells which file is on show.
    const QString kept = WriteInput(dir, QStringLiteral("kept.csv"), "t,a,b\n0,1,2\n1,2,3\n");
    const QString gone = WriteInput(dir, QStringLiteral("gone.csv"));
    TForm1 form;
    form.RestoreOptions();
    form.LoadFileFromMenu(gone);
    ASSERT_TRUE(WaitForLoad(form));
    form.LoadFileFromMenu(kept);
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.Charts.size(), 2);
    ASSERT_TRUE(QFile::remove(gone));

    TRecentMenu* menu = Recent(form).Menu();
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 2);
    // Newest first: kept.csv was loaded last and has index 0, gone.csv index 1.
    QAction* goneEntry = menu->actions()[1];
    EXPECT_EQ(goneEntry->data().toString(), gone);
    EXPECT_TRUE(menu->DrawnGreyed(goneEntry));
    // Qt ignores trigger() on a disabled action, so the grey look has to come from the drawing
    // alone.
    EXPECT_TRUE(goneEntry->isEnabled()) << "still choosable, so choosing it can remove it";
    EXPECT_FALSE(menu->DrawnGreyed(menu->actions()[0]));

    // goneEntry is not used after this, since the removal may rebuild the menu and delete its
    // actions.
    goneEntry->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "a note, not an error box";
    EXPECT_TRUE(Recent(form).LastNote().contains(QStringLiteral("gone.csv")));
    EXPECT_EQ(Recent(form).Files(), QStringList{kept});
    // The stored list is read while the form is still alive, so the removal must be saved at once
    // and not only on closing.
    EXPECT_EQ(OpenZintraSettings()->value(TRecentFiles::kSettingsKey).toStringList(), QStringList{kept});
    EXPECT_EQ(form.Charts.size(), 2) << "what was shown stays";
    EXPECT_EQ(Entries(form), QStringList{kept});
}

TEST(RecentFiles, RestoringPutsThisRunsLoadsFirstAndDropsEmptyNames)
{
    const TSettingsGuard guard;
    const QTemporaryDir dir;
    QStringList older;
    // These files are never written, yet they are expected back below: restoring keeps names whose
    // files don't exist, and only choosing one removes it.
    for (int i = 0; i < 9; ++i)
        older << QDir::cleanPath(dir.filePath(QStringLiteral("old%1.csv").arg(i)));
    OpenZintraSettings()->setValue(TRecentFiles::kSettingsKey, QStringList{QString()} + older);
    TForm1 form;
    const QString now = WriteInput(dir, QStringLiteral("now.csv"));
    form.StartupLoad(now);  // start-up loads before the options are read
    ASSERT_TRUE(WaitForLoad(form));
    form.RestoreOptions();
    // The cap of eight leaves room for seven older names after now.csv: old0 to old6 stay, old7
    // and old8 drop off. The empty name stored first must not use up a place, or old6 would be
    // lost too.
    EXPECT_EQ(Recent(form).Files(), QStringList{now} + older.mid(0, 7));
}

}  // namespace
