// The items this window adds after the base menus' own, the Keys and mouse window, and the
// README's list of keys against the table both come from.

#include "app/keyslist.h"
#include "app/keyswindow.h"
#include "app/plot.h"
#include "printers.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// A menu's items by object name, "-" for a separator.
QStringList Items(const QMenu* menu)
{
    QStringList items;
    // Actions come in the menu's own order, so comparing this list with a literal checks the order
    // as well as which items are there. An action without an object name shows up as an empty
    // string and so fails the comparison.
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return items;
}

// The form is neither shown nor passed through FormCreate, so the menus have to be complete once
// it is constructed. Each comparison covers a whole menu: adding, renaming or moving an item in
// one of these three means changing its list here.
TEST(FeatureMenus, ComeAfterTheBaseItemsAndASeparator)
{
    TForm1 form;
    EXPECT_EQ(Items(form.MenuItemFile),
              (QStringList{"MenuItemFileLoad", "-", "MenuItemFileRecent", "ActionReload", "MenuItemFileOpenRuns", "MenuItemFileLoadRunParameters",
                           "MenuItemFileAddCompare",
                           "MenuItemFileRemoveCompare", "MenuItemFileSaveSignalSet", "MenuItemFileLoadSignalSet",
                           "MenuItemFileSaveView", "MenuItemFileApplyView", "MenuItemFileHeaderNames"}));
    EXPECT_EQ(Items(form.MenuItemHelp), (QStringList{"MenuItemHelpAbout", "MenuItemHelpHelp", "-", "MenuItemHelpKeys"}));
    EXPECT_EQ(Items(form.MenuItemOutput),
              (QStringList{"MenuItemOutputSVG", "-", "MenuItemOutputPNG", "MenuItemOutputPDF", "MenuItemOutputCopy"}));
    // Keyed by object name, whichever menu holds the action. MenuItemToolsSignals, for example,
    // has its text checked here although no list above covers its menu. The ellipsis is the single
    // character U+2026, so three dots would not compare equal.
    const std::map<QString, QString> texts = {
        {"MenuItemFileRecent", "Recent files"},        {"ActionReload", "Reload"},
        {"MenuItemFileOpenRuns", "Open runs…"},        {"MenuItemFileLoadRunParameters", "Load run parameters…"},
        {"MenuItemHelpKeys", "Keys and mouse"},        {"MenuItemOutputPNG", "Write window to PNG…"},
        {"MenuItemOutputPDF", "Write window to PDF…"}, {"MenuItemOutputCopy", "Copy panel to clipboard"},
        {"MenuItemFileSaveSignalSet", "Save signal set…"}, {"MenuItemFileLoadSignalSet", "Load signal set…"},
        {"MenuItemToolsSignals", "Signals"},
        {"MenuItemFileSaveView", "Save view…"}, {"MenuItemFileApplyView", "Apply view…"},
    };
    for (const auto& [name, text] : texts)
        EXPECT_EQ(form.findChild<QAction*>(name)->text(), text) << name.toStdString();
}

TEST(FeatureMenus, ReloadItemIsTheOneF5Action)
{
    TForm1 form;
    int f5 = 0;
    // Looks at every shortcut of every action below the form, so F5 as an action's second key
    // counts too. Each match adds 1. Qt triggers neither of two enabled actions that claim the
    // same key in one window, hence the demand for exactly one.
    for (const QAction* action : form.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            f5 += key == QKeySequence(Qt::Key_F5);
    EXPECT_EQ(f5, 1) << "one owner, so the key is never ambiguous";
    QAction* reload = form.findChild<QAction*>(QStringLiteral("ActionReload"));
    ASSERT_TRUE(reload);
    EXPECT_EQ(reload->shortcut(), QKeySequence(Qt::Key_F5));
    // The same action object has to be in both lists: the window's own list keeps the key working
    // while the menu is closed, and the menu's list makes it an item there.
    EXPECT_TRUE(form.actions().contains(reload)) << "still the window's shortcut, menu open or not";
    EXPECT_TRUE(form.MenuItemFile->actions().contains(reload));
}

TEST(KeysWindow, ListsEveryEntryOfTheTable)
{
    TForm1 form;
    form.findChild<QAction*>(QStringLiteral("MenuItemHelpKeys"))->trigger();
    auto* window = form.findChild<TKeysWindow*>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    const std::vector<TKeyEntry>& keys = KeysAndMouse();
    // Stops the test on a mismatch, because the loop below uses the table's row number as an index
    // into keys and would run past its end if the window had more rows.
    ASSERT_EQ(window->Table()->rowCount(), static_cast<int>(keys.size()));
    for (int row = 0; row < window->Table()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(window->Table()->item(row, 0)->text(), QString::fromUtf8(keys[static_cast<size_t>(row)].keys));
        EXPECT_EQ(window->Table()->item(row, 1)->text(), QString::fromUtf8(keys[static_cast<size_t>(row)].what));
    }
    // Triggered a second time with the first window still there; creating a new window for each
    // trigger would give a count of 2.
    form.findChild<QAction*>(QStringLiteral("MenuItemHelpKeys"))->trigger();
    EXPECT_EQ(form.findChildren<TKeysWindow*>().size(), 1) << "the same window comes up again";
}

// The README's "### Keys and mouse" section: one line "- **KEYS**: WHAT" per table entry.
// Any other line starting with "-" is a mistake in the format, not something to skip.
TEST(KeysList, ReadmeListsExactlyTheTable)
{
    // The macro and the path are adjacent literals joined by the compiler, so the README is found
    // through the source directory. Text mode turns CRLF into a plain newline; otherwise a
    // carriage return would stay on the heading and the exact search below would miss it.
    QFile readme(QStringLiteral(ZINTRA_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    const qsizetype start = lines.indexOf(QStringLiteral("### Keys and mouse"));
    ASSERT_GE(start, 0) << "README.md has no \"### Keys and mouse\" section";

    // "- **F5**: Reload" gives "F5" and "Reload". Exactly one space may follow the colon, since
    // the description must start with a non-blank character, and the keys may hold no asterisk.
    static const QRegularExpression entry(QStringLiteral("^- \\*\\*([^*]+)\\*\\*: (\\S.*)$"));
    // A multiset keeps repeated entries, which the size comparison at the end relies on.
    std::multiset<std::pair<QString, QString>> inReadme;
    // The section ends at the next heading of whatever level, or at the end of the file.
    for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith(u'#'); ++i) {
        const QString line = lines[i].trimmed();
        // Prose and blank lines are passed over. A description wrapped onto a second line would
        // lose that part here and then differ from the table, so each entry has to stay on one
        // line.
        if (!line.startsWith(u'-'))
            continue;
        const QRegularExpressionMatch m = entry.match(line);
        EXPECT_TRUE(m.hasMatch()) << "README line " << i + 1 << " is not \"- **KEYS**: WHAT\": " << line.toStdString();
        if (m.hasMatch())
            inReadme.emplace(m.captured(1).trimmed(), m.captured(2).trimmed());
    }
    std::multiset<std::pair<QString, QString>> inTable;
    for (const TKeyEntry& key : KeysAndMouse())
        inTable.emplace(QString::fromUtf8(key.keys), QString::fromUtf8(key.what));

    for (const auto& [keys, what] : inTable)
        EXPECT_TRUE(inReadme.count({keys, what}) > 0)
            << "missing in README.md: - **" << keys.toStdString() << "**: " << what.toStdString();
    for (const auto& [keys, what] : inReadme)
        EXPECT_TRUE(inTable.count({keys, what}) > 0)
            << "in README.md but not in app/keyslist.cpp: - **" << keys.toStdString() << "**: " << what.toStdString();
    // The two loops only ask whether a pair is present, so a pair found twice on one side and once
    // on the other passes both, and only the sizes differ. Listed twice on both sides it passes
    // here too; the next test catches that through the table.
    EXPECT_EQ(inReadme.size(), inTable.size()) << "an entry is listed twice";
}

// Uniqueness is by keys alone: two entries may share a description, but the same keys with two
// descriptions fail.
TEST(KeysList, EveryEntryIsFilledAndListedOnce)
{
    std::set<QString> seen;
    for (const TKeyEntry& key : KeysAndMouse()) {
        const QString keys = QString::fromUtf8(key.keys);
        EXPECT_FALSE(keys.trimmed().isEmpty());
        EXPECT_FALSE(QString::fromUtf8(key.what).trimmed().isEmpty()) << keys.toStdString();
        // The two asterisks would close the bold part early, and the README test's pattern could
        // not read the entry back.
        EXPECT_FALSE(keys.contains(QStringLiteral("**"))) << "cannot be written in the README's form";
        EXPECT_TRUE(seen.insert(keys).second) << "listed twice: " << keys.toStdString();
    }
}

}  // namespace
