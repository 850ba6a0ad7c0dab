// The main window as built: caption, client area, menus, dialogs, read-out box, start-up
// options, the Help texts and the application's error handler.

#include "app/application.h"
#include "app/plot.h"
#include "modal.h"
#include "printers.h"
#include "waitload.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// One expected entry: the object name and visible title of a menu, then the same two for an item
// that must be in it.
struct MenuRow {
    const char* menu;
    const char* menuText;
    const char* item;
    const char* itemText;
};

}  // namespace

TEST(MainWindow, CaptionClientAreaAndGradient)
{
    TForm1 form;
    // An empty argument list is a start without options or a file. This and FormResize are called
    // by hand here, before the window is shown.
    form.FormCreate({});
    form.FormResize();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
    EXPECT_EQ(form.centralWidget(), form.ClientArea);
    EXPECT_EQ(form.ClientArea->size(), QSize(672, 512));
    // Both rectangles are in the form's coordinates. bottom() is the last row inside the menu bar,
    // so the client area may not start above it.
    EXPECT_GE(form.ClientArea->geometry().top(), form.MainMenu1->geometry().bottom());

    // Lavender at the bottom, white at the top.
    const QImage image = form.ClientArea->grab().toImage();
    // The area is 672 by 512, so x = 336 is its middle column, and rows 0 and 511 are the first
    // and the last. The limits leave a few steps of colour for how the gradient is rounded at its
    // ends.
    const QColor top = image.pixelColor(336, 0);
    const QColor bottom = image.pixelColor(336, 511);
    EXPECT_GE(top.red(), 0xFB);
    EXPECT_GE(top.green(), 0xFB);
    EXPECT_NEAR(bottom.red(), 0xD6, 3);
    EXPECT_NEAR(bottom.green(), 0xD3, 3);
    EXPECT_NEAR(bottom.blue(), 0xF6, 3);
}

TEST(MainWindow, MenusInOrderWithTheirItems)
{
    TForm1 form;
    const MenuRow rows[] = {
        {"MenuItemFile", "File", "MenuItemFileLoad", "Load"},
        {"MenuItemGraph", "Graph", "MenuItemGraphCombine", "Combine graphs"},
        {"MenuItemGraph", "Graph", "MenuItemGraphSeparate", "Separate graphs"},
        {"MenuItemGraph", "Graph", "MenuItemGraphBlack", "Black background"},
        {"MenuItemGraph", "Graph", "MenuItemGraphWhite", "White background"},
        {"MenuItemHelp", "Help", "MenuItemHelpAbout", "About"},
        {"MenuItemHelp", "Help", "MenuItemHelpHelp", "Help on Zintra"},
        {"MenuItemOutput", "Output", "MenuItemOutputSVG", "Write graphs to SVG"},
    };
    QStringList barTitles;
    for (QAction* a : form.MainMenu1->actions())
        barTitles << a->text();
    // The base menus first; menus of the features beyond them may follow, in their fixed order.
    EXPECT_EQ(barTitles.mid(0, 4), (QStringList{"File", "Graph", "Help", "Output"}));
    const QStringList extras = barTitles.mid(4);
    const QStringList extraOrder{"View", "Tools"};
    // Compares neighbours by their place in the fixed order. The strict comparison also rejects a
    // title that appears twice, and with no or one extra menu the loop does nothing.
    for (qsizetype i = 1; i < extras.size(); ++i)
        EXPECT_LT(extraOrder.indexOf(extras[i - 1]), extraOrder.indexOf(extras[i])) << extras.join(u',').toStdString();
    // Needed besides the order check: an unknown title has index -1, so one standing before View
    // would pass as being in order.
    for (const QString& extra : extras)
        EXPECT_TRUE(extraOrder.contains(extra)) << extra.toStdString();

    for (const MenuRow& row : rows) {
        SCOPED_TRACE(row.item);
        auto* menu = form.findChild<QMenu*>(QString::fromLatin1(row.menu));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->title(), QString::fromLatin1(row.menuText));
        auto* item = form.findChild<QAction*>(QString::fromLatin1(row.item));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QString::fromLatin1(row.itemText));
        // Finding the item under the form is not enough, since it could hang in another menu or in
        // none.
        EXPECT_TRUE(menu->actions().contains(item));
    }
    QStringList graphItems;
    for (QAction* a : form.MenuItemGraph->actions())
        graphItems << a->text();
    // The whole list is compared here, so an added, missing or moved item in this menu fails,
    // which the table above would not notice in every case.
    EXPECT_EQ(graphItems, (QStringList{"Combine graphs", "Separate graphs", "Black background", "White background"}));
}

TEST(MainWindow, DialogsAndReadOutBox)
{
    TForm1 form;
    // The raw format has its own filter but is not part of the combined one, which is also the
    // filter selected at first.
    EXPECT_EQ(form.OpenDialogCSV->nameFilters(),
              (QStringList{"All supported formats (*.csv *.dat)", "csv (*.csv)", "dat (*.dat)", "raw (*.raw)"}));
    EXPECT_EQ(form.OpenDialogCSV->selectedNameFilter(), QStringLiteral("All supported formats (*.csv *.dat)"));
    EXPECT_EQ(form.OpenDialogCSV->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(form.SaveDialogSVG->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(form.SaveDialogSVG->defaultSuffix(), QStringLiteral("svg"));
    EXPECT_EQ(form.SaveDialogSVG->nameFilters(), QStringList{"SVG (*.svg)"});
    EXPECT_TRUE(form.SaveDialogSVG->isSizeGripEnabled());

    EXPECT_EQ(form.Rectangle1->parentWidget(), form.ClientArea);
    EXPECT_EQ(form.Rectangle1->geometry(), QRect(8, 8, 104, 49));
    // isHidden() asks about the box itself. isVisible() would be false for every child here,
    // because the form is never shown.
    EXPECT_TRUE(form.Rectangle1->isHidden());
    const struct {
        QLabel* label;
        QRect geometry;
        const char* text;
    } labels[] = {
        {form.LabelVector, QRect(2, 2, 100, 17), ""},
        {form.LabelCoordX, QRect(2, 16, 100, 17), "x="},
        {form.LabelCoordY, QRect(2, 30, 100, 17), "y="},
    };
    for (const auto& row : labels) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.label->parentWidget(), form.Rectangle1);
        EXPECT_EQ(row.label->geometry(), row.geometry);
        EXPECT_EQ(row.label->text(), QString::fromLatin1(row.text));
        EXPECT_TRUE(row.label->font().bold());
        EXPECT_FALSE(row.label->wordWrap());
        EXPECT_EQ(row.label->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
    }
}

TEST(FormCreate, DefaultsAndOptions)
{
    struct Row {
        const char* name;
        QStringList arguments;
        bool startBlack;
        bool combine;
    };
    // The rows pin how arguments are read: the last one is the file, even if it looks like an
    // option, and only those before it count as options. So "-b" alone sets nothing, while "-b -c
    // missing.csv" sets both.
    const Row rows[] = {
        {"none", {}, false, false},
        {"combine then file", {"-c", "missing.csv"}, false, true},
        {"black then file", {"-b", "missing.csv"}, true, false},
        {"both", {"-b", "-c", "missing.csv"}, true, true},
        {"file then -c: -c is the file", {"missing.csv", "-c"}, false, false},
        {"a single -b is the file", {"-b"}, false, false},
        {"options are case-sensitive", {"-B", "-C", "missing.csv"}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new form for each row, so no flag carries over from the row before.
        TForm1 form;
        form.FormCreate(row.arguments);
        // The load has to be over before the checks. Otherwise empty charts could just mean that
        // it had not got that far yet.
        EXPECT_TRUE(WaitForLoad(form));
        EXPECT_EQ(form.StartBlack, row.startBlack);
        EXPECT_EQ(form.CombineVectors, row.combine);
        // The colours are 0xAARRGGBB. They stay white and black in the rows with "-b" as well: at
        // this point the option is only noted in StartBlack.
        EXPECT_EQ(form.BackgroundColour, 0xFFFFFFFFu);
        EXPECT_EQ(form.ForegroundColour, 0xFF000000u);
        EXPECT_EQ(form.SeriesPalette[0], 0xFF8A2BE2u);
        EXPECT_EQ(form.SeriesPalette[10], 0xFF2F4F4Fu);
        EXPECT_TRUE(form.Charts.isEmpty());
        EXPECT_TRUE(form.YNames.isEmpty());
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
    }
}

TEST(HelpTexts, AboutAndHelpLines)
{
    // The text is compared whole, so a new version or build date has to be changed here and in the
    // message box test below.
    EXPECT_EQ(TForm1::AboutText(), QStringLiteral("Zintra version 0.0.12\rBuild date 19 September 2022"));

    // The lines are separated by a lone carriage return, with none at the end, so 17 lines mean 16
    // separators. Empty lines are kept by the split and count too.
    const QStringList help = TForm1::HelpText().split(QChar(u'\r'));
    ASSERT_EQ(help.size(), 17);
    EXPECT_FALSE(TForm1::HelpText().endsWith(QChar(u'\r')));
    EXPECT_FALSE(TForm1::HelpText().contains(QChar(u'\n')));
    EXPECT_EQ(help[0], QStringLiteral("Load a Corvane .csv simulation output file with File|Load."));
    EXPECT_TRUE(help[1].isEmpty());
    EXPECT_EQ(help[7], QStringLiteral("graph with Graph|Combine graphs. Selecting Graph|Separate draws every,"));
    EXPECT_EQ(help[8], QStringLiteral("vector on its own graph (and reopends graphs that were closed before)."));
    EXPECT_TRUE(help[9].isEmpty());
    EXPECT_EQ(help[10], QStringLiteral("To zoom in, hold left mouse button over a graph and drag to the right.Hold left "
                                       "button and drag to the left to zoom out. Shift a graph withthe right mouse button."));
    EXPECT_EQ(help[13], QStringLiteral("Other parameters are \"-c\" to combine all vectors into one graph at startup"));
    EXPECT_EQ(help[14], QStringLiteral("and \"-b\" to force a black background at startup."));
    EXPECT_TRUE(help[15].isEmpty());
    EXPECT_EQ(help[16], QStringLiteral("Example: zintra [-c] [-b] simoutput.csv"));
}

TEST(HelpTexts, MenuItemsShowTheTextsAsLines)
{
    TForm1 form;
    form.show();
    QString shown;
    // Must be set up before the trigger: the check right after it expects the box to have been
    // read and closed by then. Accepting the box is what lets the trigger return.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    form.MenuItemHelpAbout->trigger();
    // The stored text separates its lines with a carriage return, the box with a line feed, so the
    // menu handler has to convert them.
    EXPECT_EQ(shown, QStringLiteral("Zintra version 0.0.12\nBuild date 19 September 2022"));

    OnModal<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    form.MenuItemHelpHelp->trigger();
    EXPECT_EQ(shown.split(QChar(u'\n')).size(), 17);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Load a Corvane .csv")));
}

TEST(ApplicationErrors, AnErrorInAHandlerShowsItsMessageAndTheProgramGoesOn)
{
    QWidget target;
    int calls = 0;
    // The timer does not fire here but once events are processed, so the exception leaves a
    // handler called by the event loop, not the test body. The application has to catch it there.
    QTimer::singleShot(0, &target, [&] {
        ++calls;
        throw std::runtime_error("'abc' is not a valid floating point value");
    });
    QString message;
    QString title;
    // Set up before any events run, since the error box comes up inside the wait below and has to
    // be closed there.
    OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        title = box->windowTitle();
        box->accept();
    });
    QTest::qWait(300);
    // Exactly one call: the handler that failed is not run a second time.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(title, QStringLiteral("Error"));
    EXPECT_EQ(message, QStringLiteral("'abc' is not a valid floating point value"));

    // The event loop still runs.
    bool later = false;
    QTimer::singleShot(0, &target, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 2000));
}
