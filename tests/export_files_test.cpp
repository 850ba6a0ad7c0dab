// Which files the export writes and what happens when it cannot: names from the chosen path,
// the save dialog, files that cannot be created, write errors and over-long names.

#include "data/errors.h"
#include "export_testpanels.h"
#include "printers.h"
#include "modal.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <ostream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names sorted by plain character order, so an expected list must be written in that order too.
// Subfolders are left out, and so are hidden entries, which EntriesIn lists instead.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// Looks at the two ends of the file only: a document cut short anywhere lacks the closing tag and
// its line end, so it fails here without being parsed.
bool IsCompleteDocument(const QString& fileName)
{
    const QByteArray bytes = ReadAll(fileName);
    return bytes.startsWith("<?xml") && bytes.endsWith("</svg>\r\n");
}

// One row of the name table: a chosen path and the panel titles go in, the resulting folder
// listing comes out.
struct NameCase {
    // GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it
    // the struct would be shown as raw bytes.
    friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
    const char* name;
    const char* chosen;  // relative to the temporary folder
    // One panel is added per title, in this order, so a title's position is the index in its file
    // name.
    QStringList titles;
    // Compared with the sorted result of FilesIn, so the order is by name, not by panel index.
    QStringList expected;  // every file in the folder afterwards
};

// The table's cases run under the suite name Paths/ExportNames, which keeps them apart from the
// plain TEST(ExportNames, ...) cases below that do not use this fixture.
class ExportNames : public ::testing::TestWithParam<NameCase> {};

// Checks the listing and the returned paths separately: the listing shows that nothing extra was
// created, the returned list that the export reports exactly as many files as exist.
TEST_P(ExportNames, FollowTheChosenPathIndexAndTitle)
{
    const QTemporaryDir dir;
    TForm1 form;
    for (const QString& title : GetParam().titles)
        AddTestPanel(form, title);
    QStringList failed;
    const QString chosen = dir.filePath(QString::fromUtf8(GetParam().chosen));
    const QStringList written = form.WriteAllChartsSVG(chosen, &failed);
    EXPECT_EQ(failed, QStringList());
    EXPECT_EQ(FilesIn(dir.path()), GetParam().expected);
    // Two panels writing to one name would still return two paths but leave one file. The equal
    // sizes, together with the listing above, rule that out.
    ASSERT_EQ(written.size(), GetParam().expected.size());
    for (const QString& w : written) {
        // Both sides are made absolute, so the comparison does not depend on how the temporary
        // folder's path was spelled.
        EXPECT_EQ(QFileInfo(w).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        EXPECT_TRUE(IsCompleteDocument(w)) << w.toStdString();
    }
}

// Only the last extension of the chosen name goes: run.final.svg gives the base run.final, and
// data.txt gives data. In DroppedCharacters the spaces, slash, micro sign, square brackets, dot
// and comma vanish, while parentheses, plus, underscore and hyphen stay. Indices are not padded,
// so with eleven panels n-10 sorts between n-1 and n-2. A title with nothing left still keeps its
// hyphen, as in run-0-.svg, and the index keeps equal titles apart.
INSTANTIATE_TEST_SUITE_P(
    Paths, ExportNames,
    ::testing::Values(
        NameCase{"ThreePanels", "chart.svg", {"a", "b", "c"}, {"chart-0-a.svg", "chart-1-b.svg", "chart-2-c.svg"}},
        NameCase{"SeveralDots", "run.final.svg", {"V(2) vs time"}, {"run.final-0-V(2)vstime.svg"}},
        NameCase{"NoExtension", "plain", {"x"}, {"plain-0-x.svg"}},
        NameCase{"OtherExtension", "data.txt", {"x"}, {"data-0-x.svg"}},
        NameCase{"DroppedCharacters", "run.svg", {QString::fromUtf16(u"V(out) / \u00B5s [a.b],c+d_e-1")},
                 {"run-0-V(out)sabc+d_e-1.svg"}},
        NameCase{"TitleWithNothingKept", "run.svg", {QStringLiteral("* ! ?")}, {"run-0-.svg"}},
        NameCase{"SameTitleTwice", "run.svg", {"v", "v"}, {"run-0-v.svg", "run-1-v.svg"}},
        NameCase{"ElevenPanels", "n.svg", {"a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a"},
                 {"n-0-a.svg", "n-1-a.svg", "n-10-a.svg", "n-2-a.svg", "n-3-a.svg", "n-4-a.svg", "n-5-a.svg",
                  "n-6-a.svg", "n-7-a.svg", "n-8-a.svg", "n-9-a.svg"}},
        NameCase{"NoPanels", "chart.svg", {}, {}}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// The filter applies to the file name alone. The slash, the spaces and the micro sign are missing
// from run-0-I(R1)A.svg but must come back unchanged from the parsed text element.
TEST(ExportNames, CharactersDroppedFromTheNameStayInTheTitle)
{
    const QTemporaryDir dir;
    TForm1 form;
    const QString title = QString::fromUtf16(u"I(R1) / \u00B5A");
    AddTestPanel(form, title);
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")));
    ASSERT_EQ(written, QStringList{dir.filePath(QStringLiteral("run-0-I(R1)A.svg"))});
    QString error;
    const QList<TSvgElement> texts = ElementsNamed(ParseSvg(ReadAll(written[0]), &error), QStringLiteral("text"));
    EXPECT_EQ(error, QString());
    // Stops the test here on a wrong count, because the next line indexes the list.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0].text, title);
}

// After a panel has gone, indices count the panels that remain, in Charts order.
TEST(ExportNames, IndicesCountTheRemainingPanels)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("first"));
    AddTestPanel(form, QStringLiteral("second"));
    AddTestPanel(form, QStringLiteral("third"));
    // The pointer is taken before the removal, since afterwards index 1 means the third panel. The
    // test owns the removed chart from here on; as closed is declared after form, the chart is
    // deleted before the form.
    std::unique_ptr<TChart> closed(form.Charts[1]);
    form.Panels().Remove(1);
    form.WriteAllChartsSVG(dir.filePath(QStringLiteral("chart.svg")));
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"chart-0-first.svg", "chart-1-third.svg"}));
}

// A chosen path without a folder (the batch command's relative OUTPUT) names the current folder,
// not the root.
TEST(ExportNames, PathWithoutFolderWritesIntoTheCurrentFolder)
{
    const QTemporaryDir dir;
    // The current folder belongs to the whole process, so it is put back right after the export
    // and before the checks, and later tests do not start in a folder that is about to be deleted.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    TForm1 form;
    AddTestPanel(form, QStringLiteral("v"));
    const QStringList written = form.WriteAllChartsSVG(QStringLiteral("run.svg"));
    QDir::setCurrent(before);
    // The returned path stays relative, with no folder put in front. The listing below shows where
    // the file really went.
    EXPECT_EQ(written, QStringList{"run-0-v.svg"});
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"run-0-v.svg"});
}

// Tests the name on its own, without writing. The folder is joined as given, so it must bring its
// trailing separator, and the base must come without its extension: in run.final the part after
// the dot is kept.
TEST(ExportNames, FileNameRule)
{
    TForm1 form;
    AddTestPanel(form, QStringLiteral("V(2) vs time"));
    AddTestPanel(form, QStringLiteral("I(R1)"));
    EXPECT_EQ(form.ChartSVGFileName(0, QStringLiteral("C:/out/"), QStringLiteral("run")),
              QStringLiteral("C:/out/run-0-V(2)vstime.svg"));
    EXPECT_EQ(form.ChartSVGFileName(1, QStringLiteral("out/"), QStringLiteral("run.final")),
              QStringLiteral("out/run.final-1-I(R1).svg"));
}

TEST(ExportNames, ExistingFilesAreReplaced)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("v"));
    // The old content is long on purpose: if the export wrote over the start without cutting the
    // file, a shorter document would be followed by a tail of x and the closing tag would not be
    // last.
    const QString target = dir.filePath(QStringLiteral("run-0-v.svg"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")));
    EXPECT_TRUE(IsCompleteDocument(target));
    // Searches for five x in a row, because a single x also occurs in ordinary markup such as the
    // xml declaration.
    EXPECT_FALSE(ReadAll(target).contains('x' + QByteArray("xxxx")));
}

// --- failures ------------------------------------------------------------------------------

TEST(ExportFailure, MissingFolderReportsEachPanelOnStandardOutput)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"));
    // WriteChartSVG takes the folder with its trailing separator, so it is added by hand here and
    // in the other direct calls.
    const QString missing = dir.filePath(QStringLiteral("no such folder")) + u'/';
    ::testing::internal::CaptureStdout();
    // Both calls must return normally. A file that cannot be created is a reported skip, not an
    // exception, and so the second panel gets its own line.
    form.WriteChartSVG(0, missing, QStringLiteral("run"));
    form.WriteChartSVG(1, missing, QStringLiteral("run"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Error writing SVG file.\nError writing SVG file.\n");
    // The export must not create the missing folder itself.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A file that cannot be created is skipped; the next panel is still written.
TEST(ExportFailure, UncreatableFileSkipsOnlyItsPanel)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"));
    AddTestPanel(form, QStringLiteral("c"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("run-1-b.svg")));  // a folder in the way

    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        form.WriteChartSVG(i, dir.path() + u'/', QStringLiteral("run"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error writing SVG file.\n");
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-0-a.svg"))));
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-2-c.svg"))));

    // The same obstacle again through the batch entry, over the files the first half has just
    // written. Here the skipped path comes back in failed instead of being printed, and written
    // holds the other two in panel order.
    QStringList failed;
    ::testing::internal::CaptureStdout();
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")), &failed);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "the batch entry prints nothing";
    EXPECT_EQ(failed, QStringList{dir.filePath(QStringLiteral("run-1-b.svg"))});
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("run-0-a.svg")), dir.filePath(QStringLiteral("run-2-c.svg"))}));
}

// A write error ends the export: files before stay, the panels after are not written.
TEST(ExportFailure, WriteErrorThrowsAndKeepsEarlierFiles)
{
    // /dev/full is a Linux device that can be opened for writing but answers every write with a
    // "no space" error.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "needs a device that is always full";
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("a"));
    // The middle panel carries 20000 copies of one point, which makes its document far larger than
    // its neighbours'.
    AddTestPanel(form, QStringLiteral("b"), {TPoints(20000, {1.5, 2.5})});
    AddTestPanel(form, QStringLiteral("c"));
    // Through the link, opening the panel's file succeeds and the failure comes while writing.
    // That separates this case from a folder in the way, which already fails at creation.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("run-1-b.svg"))));

    // Both ways into the export must show the same behaviour, so they share one set of checks.
    const struct {
        const char* name;
        std::function<void()> run;
    } entries[] = {
        {"WriteChartSVG",
         [&] {
             for (int i = 0; i < 3; ++i)
                 form.WriteChartSVG(i, dir.path() + u'/', QStringLiteral("run"));
         }},
        {"WriteAllChartsSVG", [&] { form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg"))); }},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        // Clears what the previous entry left, so that an old run-0-a.svg cannot pass for a new
        // one. The link to the device stays in place for both entries.
        QFile::remove(dir.filePath(QStringLiteral("run-0-a.svg")));
        QFile::remove(dir.filePath(QStringLiteral("run-2-c.svg")));
        try {
            entry.run();
            // Reached only when nothing was thrown; without it an export that swallowed the error
            // would go unnoticed here.
            ADD_FAILURE() << "no EInOutError";
        } catch (const EInOutError& e) {
            EXPECT_NE(std::string(e.what()).find("run-1-b.svg"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-0-a.svg"))));
        // Panel c comes after the failing one, so its absence shows that the export stopped and
        // did not skip ahead.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("run-2-c.svg"))));
    }
}

// Every entry of folder, hidden ones (a spool) included.
QStringList EntriesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Files may grow to limit bytes while it lives, as on a disk that is full beyond that: a write
// past it fails (EFBIG) instead of ending the process.
class TFileSizeLimit {
public:
    // The limit holds for every file the process writes, so an object of this class should live no
    // longer than the export under test. Callers must check Set(), as either system call may fail.
    explicit TFileSizeLimit(rlim_t limit)
    {
        // The signal is ignored before the limit drops, because its default action ends the
        // process.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        m_set = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        rlimit lower = m_old;
        // Only the soft limit is lowered. The hard limit keeps its old value, which lets the
        // destructor raise the soft one again without special rights.
        lower.rlim_cur = limit;
        m_set = m_set && ::setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    // Undoes the constructor in reverse order: the limit is lifted first, so no write can exceed
    // it once the old signal handling is back. If the limit was never set, only the signal is
    // restored.
    ~TFileSizeLimit()
    {
        if (m_set)
            ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool Set() const { return m_set; }

private:
    rlimit m_old{};
    bool m_set = false;
    void (*m_signal)(int) = SIG_DFL;
};

// A disk full in the middle of a panel: that panel's file is not left cut short. A new one is
// absent, a replaced one as it was, and no spool stays behind.
TEST(ExportFailure, FullDiskLeavesNoPartialFile)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"), {TPoints(20000, {1.5, 2.5})});  // far over the limit
    AddTestPanel(form, QStringLiteral("c"));
    const QString b = dir.filePath(QStringLiteral("run-1-b.svg"));
    const struct {
        const char* name;
        std::function<void()> run;
        bool existing;  // run-1-b.svg holds an earlier export
    } entries[] = {
        {"WriteChartSVG, new file",
         [&] {
             for (int i = 0; i < 3; ++i)
                 form.WriteChartSVG(i, dir.path() + u'/', QStringLiteral("run"));
         },
         false},
        {"WriteAllChartsSVG, new file", [&] { form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg"))); }, false},
        {"WriteAllChartsSVG, replaced file", [&] { form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg"))); }, true},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.name);
        // Each row starts from an empty folder. EntriesIn also finds hidden leftovers, which
        // FilesIn would miss.
        for (const QString& name : EntriesIn(dir.path()))
            QFile::remove(dir.filePath(name));
        if (entry.existing) {
            // The file object's scope ends with this block, which closes it and flushes the text
            // to disk before the limit is set and the export runs.
            QFile old(b);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        {
            // 65536 bytes: enough for panel a, while the 20000 points of panel b would have to
            // take less than 3.3 bytes each to fit. The enclosing block ends before the checks, so
            // the limit is already lifted when they run.
            const TFileSizeLimit limit(64 * 1024);
            ASSERT_TRUE(limit.Set());
            try {
                entry.run();
                ADD_FAILURE() << "no EInOutError";
            } catch (const EInOutError& e) {
                EXPECT_NE(std::string(e.what()).find("run-1-b.svg"), std::string::npos) << e.what();
            }
        }
        EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-0-a.svg"))));
        QStringList expected{QStringLiteral("run-0-a.svg")};
        if (entry.existing) {
            // The earlier content must survive byte for byte, so the old file may not be emptied
            // or removed before the new document is complete.
            EXPECT_EQ(ReadAll(b), QByteArray("earlier"));
            expected << QStringLiteral("run-1-b.svg");
        }
        // One comparison covers three things: no cut-off run-1-b.svg, no hidden spool left over,
        // and no file for panel c.
        EXPECT_EQ(EntriesIn(dir.path()), expected);
    }
}

// A named pipe where a panel's file goes is refused as a file that cannot be created: nothing
// is written into it (the export would wait for a reader) and it stays a pipe.
TEST(ExportFailure, NamedPipeIsRefused)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"));
    AddTestPanel(form, QStringLiteral("c"));
    const QString pipe = dir.filePath(QStringLiteral("run-1-b.svg"));
    // encodeName turns the Qt string into the bytes the file system uses, as the POSIX calls here
    // need.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // A reader that never blocks, so a writer that is let through does not hang the test.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // Closes the descriptor on every way out, including a failed ASSERT, which returns early. The
    // number is copied to the heap because unique_ptr manages a pointer, so the deleter both
    // closes and frees.
    const std::unique_ptr<int, void (*)(int*)> closeReader(new int(reader), [](int* fd) {
        ::close(*fd);
        delete fd;
    });

    ::testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i)
        form.WriteChartSVG(i, dir.path() + u'/', QStringLiteral("run"));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error writing SVG file.\n");
    // The batch entry treats the pipe the same way but also gives a reason, one entry for the one
    // failed path.
    QStringList failed;
    QStringList reasons;
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")), &failed, &reasons);
    EXPECT_EQ(failed, QStringList{pipe});
    EXPECT_EQ(reasons, QStringList{"it is not a regular file"});
    EXPECT_EQ(written, (QStringList{dir.filePath(QStringLiteral("run-0-a.svg")), dir.filePath(QStringLiteral("run-2-c.svg"))}));

    char byte = 0;
    // With nothing written, read returns 0 when no writer has the pipe open, or -1 when one does,
    // since the descriptor does not block. A result of 1 would mean that a byte arrived.
    EXPECT_LE(::read(reader, &byte, 1), 0) << "something was written into the pipe";
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &status), 0);
    // Shows that the pipe was not replaced by a regular file of the same name.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-0-a.svg"))));
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("run-2-c.svg"))));
}

// The full name may have 259 characters; one more is refused before anything is created.
TEST(ExportFailure, FullNameLongerThan259IsRefused)
{
    const QTemporaryDir dir;
    // The limit counts the absolute name, so the folder is made absolute before its length is
    // used.
    const QString folder = QFileInfo(dir.path()).absoluteFilePath() + u'/';
    // Everything in the full name except the base. The ending has 8 characters, so a folder of 20
    // gives 28, and the base then needs 231 characters for a full name of 259 and 232 for one of
    // 260.
    const qsizetype fixed = folder.size() + QStringLiteral("-0-v.svg").size();
    // Keeps the base length positive: with fixed at most 199, the shortest row still has 60
    // characters for it.
    ASSERT_LT(fixed, 200) << "temporary folder too deep for this test";
    struct Row {
        const char* name;
        qsizetype fullLength;
        bool refused;
    } rows[] = {{"Exactly259", 259, false}, {"Length260", 260, true}, {"Length300", 300, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TForm1 form;
        AddTestPanel(form, QStringLiteral("v"));
        const QString base(row.fullLength - fixed, u'b');
        const QString expectedName = folder + base + QStringLiteral("-0-v.svg");
        ASSERT_EQ(expectedName.size(), row.fullLength);
        ::testing::internal::CaptureStdout();
        bool threw = false;
        try {
            form.WriteChartSVG(0, folder, base);
        } catch (const EInOutError& e) {
            threw = true;
            EXPECT_NE(std::string(e.what()).find("259"), std::string::npos) << e.what();
        }
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(threw, row.refused);
        // A name that is too long is an error and not a skipped file, so the usual line on
        // standard output must not appear.
        EXPECT_EQ(out, "");
        EXPECT_EQ(QFileInfo::exists(expectedName), !row.refused);
        // Removes the one file the accepted row creates, so that the final check can expect an
        // empty folder for all rows.
        QFile::remove(expectedName);
    }
    EXPECT_EQ(FilesIn(dir.path()), QStringList());
}

// --- the Output menu and its dialog ---------------------------------------------------------

class ExportMenu : public ::testing::Test {
protected:
    // Runs Output|Write graphs to SVG; dialog acts on the save dialog when it appears.
    template <class Fn>
    void RunExport(Fn dialog)
    {
        // Without this flag a test would pass unnoticed if the dialog never opened, because its
        // checks inside the callback would not run.
        bool seen = false;
        // Registered before the action is triggered, because the dialog appears during trigger().
        // The callback holds references to locals of this function, so it must have run by the
        // time the function returns.
        OnModal<QFileDialog>([&](QFileDialog* d) {
            seen = true;
            dialog(d);
        });
        form.MenuItemOutputSVG->trigger();
        EXPECT_TRUE(seen) << "the save dialog did not appear";
    }
    static void TypeName(QFileDialog* d, const QString& folder, const QString& name)
    {
        d->setDirectory(folder);
        // fileNameEdit is the object name inside Qt's own widget dialog; a dialog drawn by the
        // platform would have no such child.
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!edit) {
            ADD_FAILURE() << "no file name box";
            // Closes the dialog even though the test has already failed; otherwise the modal
            // dialog would stay open and the run would wait on it.
            d->reject();
            return;
        }
        // The box may already hold the offered name, and typed keys would be added to it.
        edit->clear();
        // Without the completer: under load its popup can take the Return meant for the dialog.
        edit->setCompleter(nullptr);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Every test gets its own folder and form. The form is declared last and so is destroyed
    // before its folder is removed.
    QTemporaryDir dir;
    TForm1 form;
};

TEST_F(ExportMenu, TypedNameWithoutExtensionGetsSvg)
{
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"));
    RunExport([&](QFileDialog* d) { TypeName(d, dir.path(), QStringLiteral("plain")); });
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"plain-0-a.svg", "plain-1-b.svg"}));
}

TEST_F(ExportMenu, StartsWithChartSvgThenOffersTheLastPath)
{
    AddTestPanel(form, QStringLiteral("a"));
    QString offered;
    // First run: reads the offered name before typing replaces it, then leaves run.final.svg as
    // the path to be remembered.
    RunExport([&](QFileDialog* d) {
        offered = QFileInfo(d->selectedFiles().value(0)).fileName();
        TypeName(d, dir.path(), QStringLiteral("run.final.svg"));
    });
    EXPECT_EQ(offered, QStringLiteral("chart.svg"));
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"run.final-0-a.svg"}) << "the chosen path itself is never written";

    QString offeredAgain;
    // Second run: accepts what is offered without typing, so the same panel file is written again
    // and the listing stays the same.
    RunExport([&](QFileDialog* d) {
        offeredAgain = d->selectedFiles().value(0);
        static_cast<QDialog*>(d)->accept();  // QFileDialog's own accept() is protected
    });
    EXPECT_EQ(QFileInfo(offeredAgain).absoluteFilePath(), QFileInfo(dir.filePath(QStringLiteral("run.final.svg"))).absoluteFilePath());
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"run.final-0-a.svg"});
}

TEST_F(ExportMenu, CancelKeepsTheOfferedPath)
{
    AddTestPanel(form, QStringLiteral("a"));
    RunExport([&](QFileDialog* d) { TypeName(d, dir.path(), QStringLiteral("first.svg")); });
    const QTemporaryDir elsewhere;
    RunExport([&](QFileDialog* d) {
        d->setDirectory(elsewhere.path());
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // Text is put in the box and the folder is changed before cancelling, so a path taken over
        // despite the cancel would show up in the third run.
        edit->setText(QStringLiteral("typed then cancelled.svg"));
        d->reject();
    });
    QString offered;
    RunExport([&](QFileDialog* d) {
        offered = d->selectedFiles().value(0);
        d->reject();
    });
    EXPECT_EQ(QFileInfo(offered).absoluteFilePath(), QFileInfo(dir.filePath(QStringLiteral("first.svg"))).absoluteFilePath());
    EXPECT_EQ(FilesIn(dir.path()), QStringList{"first-0-a.svg"});
    EXPECT_EQ(FilesIn(elsewhere.path()), QStringList());
}

TEST_F(ExportMenu, CancelWritesNothing)
{
    AddTestPanel(form, QStringLiteral("a"));
    ::testing::internal::CaptureStdout();
    RunExport([&](QFileDialog* d) {
        d->setDirectory(dir.path());
        d->reject();
    });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(FilesIn(dir.path()), QStringList());
}

TEST_F(ExportMenu, NoPanelsStillOpensTheDialogAndWritesNothing)
{
    RunExport([&](QFileDialog* d) { TypeName(d, dir.path(), QStringLiteral("chart.svg")); });
    EXPECT_EQ(FilesIn(dir.path()), QStringList());
}

TEST_F(ExportMenu, DialogSettings)
{
    const QFileDialog* d = form.SaveDialogSVG;
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("svg"));
    EXPECT_EQ(d->nameFilters(), QStringList{"SVG (*.svg)"});
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(d->isSizeGripEnabled());
    // The path picked in the dialog is only the pattern for the panel files, so a question about
    // overwriting it would concern a file the export does not write.
    EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
}

// A file that cannot be created is shown in the same error box as the other writers' failures,
// besides its line on standard output; the other panels are still written.
TEST_F(ExportMenu, UncreatableFileShowsTheErrorBox)
{
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"));
    AddTestPanel(form, QStringLiteral("c"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out-1-b.svg")));  // a folder in the way

    QString boxText;
    // Both callbacks are set up before the trigger, as the error box follows the save dialog
    // within the same action. RunExport handles the save dialog alone, so it is not used here.
    OnModal<QFileDialog>([&](QFileDialog* d) { TypeName(d, dir.path(), QStringLiteral("out.svg")); });
    OnModal<QMessageBox>([&](QMessageBox* b) {
        boxText = b->text();
        b->accept();
    });
    ::testing::internal::CaptureStdout();
    form.MenuItemOutputSVG->trigger();
    // Returns at once if the box has already been handled, and otherwise keeps processing events
    // for up to 15 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxText.isEmpty(); }, 15000));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error writing SVG file.\n");
    // Only the start of the text is fixed; the reason after the colon depends on the system.
    EXPECT_TRUE(boxText.startsWith(QStringLiteral("Cannot create file ") + dir.filePath(QStringLiteral("out-1-b.svg")) +
                                   QStringLiteral(": ")))
        << boxText.toStdString();
    EXPECT_FALSE(boxText.contains(u'\n')) << "one line per file that could not be created";
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("out-0-a.svg"))));
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("out-2-c.svg"))));
}

// A write error reaches the application's error box; the files before it stay.
TEST_F(ExportMenu, WriteErrorShowsTheErrorBox)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "needs a device that is always full";
    AddTestPanel(form, QStringLiteral("a"));
    AddTestPanel(form, QStringLiteral("b"), {TPoints(20000, {1.5, 2.5})});
    AddTestPanel(form, QStringLiteral("c"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("out-1-b.svg"))));

    bool dialogSeen = false;
    QString boxText;
    OnModal<QFileDialog>([&](QFileDialog* d) {
        dialogSeen = true;
        TypeName(d, dir.path(), QStringLiteral("out.svg"));
    });
    OnModal<QMessageBox>(
        [&](QMessageBox* b) {
            boxText = b->text();
            b->accept();
        },
        10000);
    // Through the menu's action, as a click is: the handler shows the error itself, so nothing
    // unwinds through QAction's code (an escaping error would reach the test here).
    EXPECT_NO_THROW(form.MenuItemOutputSVG->trigger());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxText.isEmpty(); }, 15000));
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(boxText.contains(QStringLiteral("out-1-b.svg"))) << boxText.toStdString();
    EXPECT_TRUE(IsCompleteDocument(dir.filePath(QStringLiteral("out-0-a.svg"))));
    // As in the direct calls, the export ends at the failing panel, so the one after it has no
    // file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out-2-c.svg"))));
}

}  // namespace
