// The two load commands through the window: the start-up load of the last argument and
// File|Load through the real (non-native) open dialog, with their failures.
#include "app/plot.h"
#include "chart/chart.h"
#include "chart/fastlineseries.h"
#include "data/errors.h"
#include "filedialog.h"
#include "modal.h"
#include "printers.h"
#include "waitload.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

QString Fixture(const char* name) { return QStringLiteral(ZINTRA_TEST_DATA "/") + QString::fromLatin1(name); }

// What fn writes on the process's standard output.
QByteArray StdOutOf(const std::function<void()>& fn)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("stdout")).toLocal8Bit();
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* capture = std::fopen(path.constData(), "w");
    dup2(fileno(capture), STDOUT_FILENO);
    try {
        fn();
    } catch (...) {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        std::fclose(capture);
        throw;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::fclose(capture);
    QFile in(QString::fromLocal8Bit(path));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(capture failed)");
}

TEST(StartupLoad, Outcomes)
{
    struct Row {
        const char* name;
        QStringList arguments;
        QByteArray stdOut;
        int panels;
        bool combined;
        bool following = false;  // View|Follow growing file
    };
    const QString good = Fixture("load_quoted_commas.csv");
    const Row rows[] = {
        {"a good file", {good}, "", 2, false},
        {"options before the file", {"-c", good}, "", 1, true},
        {"following", {"--follow", "-c", good}, "", 1, true, true},
        {"a file that cannot be opened", {Fixture("no such file.csv")},
         "Cannot open file " + Fixture("no such file.csv").toUtf8() + "\n", 0, false},
        {"an option last is taken as the file", {good, "-c"}, "Cannot open file -c\n", 0, false},
        {"--follow last is taken as the file", {good, "--follow"}, "Cannot open file --follow\n", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TForm1 form;
        const QByteArray out = StdOutOf([&] {
            form.FormCreate(row.arguments);
            ASSERT_TRUE(WaitForLoad(form));
        });
        EXPECT_EQ(out, row.stdOut);
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
        EXPECT_EQ(form.Charts.size(), row.panels);
        EXPECT_EQ(form.CombineVectors, row.combined);
        EXPECT_EQ(form.findChild<QAction*>(QStringLiteral("MenuItemViewFollow"))->isChecked(), row.following);
    }
}

// A data error of the start-up load shows its box once the read has finished, keeps what was
// built up to it and tells the viewer to end (exit code 1).
TEST(StartupLoad, DataErrorShowsItsBoxThenEndsTheViewer)
{
    TForm1 form;
    QSignalSpy failed(&form, &TForm1::StartupLoadFailed);
    QString message;
    OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        EXPECT_TRUE(failed.isEmpty()) << "the viewer ends only once the box is closed";
        box->accept();
    });
    QByteArray out;
    EXPECT_NO_THROW(out = StdOutOf([&] {
        form.FormCreate({Fixture("load_bad_number.csv")});
        ASSERT_TRUE(WaitForLoad(form));
    }));
    EXPECT_EQ(message, QStringLiteral("'1.2.3' is not a valid floating point value"));
    EXPECT_EQ(failed.size(), 1);
    EXPECT_EQ(out, QByteArray());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zintra"));
    EXPECT_EQ(form.Charts.size(), 3);
    ASSERT_EQ(form.VectorSeries.size(), 3);
    EXPECT_EQ(form.VectorSeries[2]->Count(), 1);
}

// A name the open dialog refuses makes it show a warning box inside its own accept(): that box is
// closed as a failure, so the test fails on its checks rather than waiting for it for ever.
void CloseRefusal(QFileDialog* dialog)
{
    auto* timer = new QTimer(dialog);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            ADD_FAILURE() << "the open dialog refused the name: " << box->text().toStdString();
            box->reject();
            timer->stop();
        }
    });
    timer->start(20);
}

class FileLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.FormCreate({});
        form.FormResize();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QFile::copy(Fixture("load_fewer_names.csv"), dir.filePath("first run.csv")));
        ASSERT_TRUE(QFile::copy(Fixture("load_quoted_commas.csv"), dir.filePath("second.csv")));
        ASSERT_TRUE(QFile::copy(Fixture("load_bad_number.csv"), dir.filePath("bad.csv")));
    }
    TForm1 form;
    QTemporaryDir dir;
};

TEST_F(FileLoad, ChosenFileReplacesThePanelsAndSetsTheCaption)
{
    const QString first = QDir(dir.path()).absoluteFilePath("first run.csv");
    ChooseInDialog(first);
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + first + ")");
    ASSERT_EQ(form.Charts.size(), 3);
    QPointer<TChart> old = form.Charts[0];

    const QString second = QDir(dir.path()).absoluteFilePath("second.csv");
    ChooseInDialog(second);
    form.MenuItemFileLoad->trigger();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + second + ")");
    EXPECT_TRUE(old.isNull());
    ASSERT_EQ(form.Charts.size(), 2);
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"V(a,b) vs time"});
    EXPECT_TRUE(form.Charts[0]->isVisible());
}

TEST_F(FileLoad, CancelChangesNothing)
{
    ChooseInDialog(dir.filePath("first run.csv"));
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    const QString caption = form.windowTitle();
    const QVector<TChart*> charts = form.Charts;
    ChooseInDialog(QString());
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_EQ(form.Charts, charts);
    EXPECT_EQ(form.VectorSeries.size(), 3);
}

TEST_F(FileLoad, UnreadableFileIsIgnoredSilently)
{
    if (!QFile::exists(QStringLiteral("/proc/self/mem")))
        GTEST_SKIP() << "needs a file that opens but cannot be read";
    ChooseInDialog(dir.filePath("first run.csv"));
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    const QString caption = form.windowTitle();
    ChooseInDialog(QStringLiteral("/proc/self/mem"));
    // Called directly, an error the handler let through would reach the test.
    QByteArray out;
    EXPECT_NO_THROW(out = StdOutOf([&] {
        form.MenuItemFileLoadClick();
        ASSERT_TRUE(WaitForLoad(form));
    }));
    EXPECT_EQ(out, QByteArray()) << "no message";
    EXPECT_EQ(form.windowTitle(), caption);
    EXPECT_TRUE(form.Charts.isEmpty()) << "the loader had discarded the old panels";
}

TEST_F(FileLoad, OtherErrorsReachTheErrorBoxAndKeepWhatWasBuilt)
{
    ChooseInDialog(dir.filePath("first run.csv"));
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    const QString caption = form.windowTitle();

    QString message;
    ChooseInDialog(dir.filePath("bad.csv"));
    OnModal<QMessageBox>([&](QMessageBox* box) {
        message = box->text();
        box->accept();
    });
    // Through the menu's action, as a click is: the handler shows the error itself, so nothing
    // unwinds through QAction's code (called directly, an escaping error would reach the test).
    EXPECT_NO_THROW(form.MenuItemFileLoad->trigger());
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }, 8000));
    EXPECT_EQ(message, QStringLiteral("'1.2.3' is not a valid floating point value"));
    EXPECT_EQ(form.windowTitle(), caption);
    ASSERT_EQ(form.Charts.size(), 3);
    EXPECT_EQ(form.Charts[0]->Title().Text, QStringList{"a vs time"});
    ASSERT_EQ(form.VectorSeries.size(), 3);
    EXPECT_EQ(form.VectorSeries[0]->Count(), 2);
    EXPECT_EQ(form.VectorSeries[2]->Count(), 1);
}

// Each use of File|Load gets a fresh dialog (a used one can leave its name completer's popup on
// screen), opened in the folder of the last loaded file with that file's name selected, so that
// typing replaces it.
TEST_F(FileLoad, FreshDialogInTheLastFolderWithTheNameSelected)
{
    QFileDialog* before = form.OpenDialogCSV;
    const QPointer<QFileDialog> used = before;  // taken while it exists
    const QStringList filters = before->nameFilters();
    const QString first = QDir(dir.path()).absoluteFilePath("first run.csv");
    ChooseInDialog(first);
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.Charts.size(), 3);
    QTest::qWait(0);
    EXPECT_TRUE(used.isNull()) << "the used dialog is gone, with its completer's popup";
    ASSERT_NE(form.OpenDialogCSV, nullptr);
    EXPECT_NE(form.OpenDialogCSV, before);  // compared, never dereferenced: it is gone
    EXPECT_EQ(form.OpenDialogCSV->nameFilters(), filters);
    EXPECT_EQ(form.OpenDialogCSV->fileMode(), QFileDialog::ExistingFile);

    QString folder;
    QString text;
    QString selected;
    bool popupLeft = true;
    OnModal<QFileDialog>([&](QFileDialog* d) {
        folder = d->directory().absolutePath();
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (edit) {
            text = edit->text();
            selected = edit->selectedText();
            EXPECT_TRUE(FocusNameBox(d, edit));
            // Typed with the completer on, as a user does: the typing replaces the selected name.
            QTest::keyClicks(edit, QStringLiteral("second.csv"));
            CloseRefusal(d);
            QTest::keyClick(edit, Qt::Key_Return);
        }
        if (d->isVisible())
            d->reject();
    });
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(folder, QDir(dir.path()).absolutePath());
    EXPECT_EQ(text, QStringLiteral("first run.csv"));
    EXPECT_EQ(selected, text);
    EXPECT_EQ(form.windowTitle(), "Zintra (" + QDir(dir.path()).absoluteFilePath("second.csv") + ")");
    QTest::qWait(0);
    popupLeft = false;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Popup)
            popupLeft = true;
    EXPECT_FALSE(popupLeft) << "a completer popup stayed on screen";
}

// A file that could not be opened is not remembered: F5 and the watch go on following the file
// the window shows.
TEST_F(FileLoad, FileThatCannotBeOpenedLeavesTheWatchedFile)
{
    const QString first = QDir(dir.path()).absoluteFilePath("first run.csv");
    ChooseInDialog(first);
    form.MenuItemFileLoadClick();
    ASSERT_TRUE(WaitForLoad(form));
    ASSERT_EQ(form.Charts.size(), 3);
    ChooseInDialog(QStringLiteral("/dev/null"));  // exists, so the dialog takes it; the reader refuses it
    EXPECT_NO_THROW(form.MenuItemFileLoadClick());
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.windowTitle(), "Zintra (" + first + ")");

    // F5 reloads the file shown, now with two vectors.
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("t,a,b\n0,1,2\n1,3,4\n");
    f.close();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F5);
    ASSERT_TRUE(WaitForLoad(form));
    EXPECT_EQ(form.Charts.size(), 2);
}

}  // namespace
