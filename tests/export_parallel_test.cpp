// The SVG export writing its panels together: the bytes of every example as the one-by-one
// writer gave them, spools settled into new and into existing files, and the failures keeping
// their order and meaning.

#include "app/batch.h"
#include "data/errors.h"
#include "export/svgfiles.h"
#include "export_testpanels.h"
#include "printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Hidden and system entries are included so that a leftover spool, whose name starts with a dot,
// and a link to a device are listed too. Folders are left out, and sorting by name lets two lists
// be compared directly.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Looks only at the two ends of the document: one cut short lacks the closing tag and its line
// end.
bool IsWhole(const QString& fileName)
{
    const QByteArray bytes = ReadAll(fileName);
    return bytes.startsWith("<?xml") && bytes.endsWith("</svg>\r\n");
}

// The documents as the expected files hold them: zintra-export's output on the examples before
// the export wrote its panels together (tests/data/svg_expected).
struct TExampleCase {
    const char* input;   // in examples/
    QStringList options;
    // Used both as the stem of the output path and as the prefix of the expected names, so the
    // names on both sides can be compared as they are.
    const char* base;    // the output's base name there
};

TEST(ExportParallel, ExampleBytesAsBefore)
{
    // The last three cases export the same inputs with options; the _c suffix keeps their expected
    // files apart from the plain ones.
    const TExampleCase cases[] = {
        {"opamp_ac.csv", {}, "opamp_ac_csv"},
        {"rc_lowpass.csv", {}, "rc_lowpass_csv"},
        {"rc_lowpass.dat", {}, "rc_lowpass_dat"},
        {"opamp_ac.csv", {"-c", "-b", "--size", "900x300"}, "opamp_ac_csv_c"},
        {"rc_lowpass.csv", {"-c", "-b", "--size", "900x300"}, "rc_lowpass_csv_c"},
        {"rc_lowpass.dat", {"-c", "-b", "--size", "900x300"}, "rc_lowpass_dat_c"},
    };
    const QString expectedDir = QStringLiteral(ZINTRA_TEST_DATA "/svg_expected");
    for (const TExampleCase& c : cases) {
        SCOPED_TRACE(c.base);
        const QTemporaryDir dir;
        const QString base = QString::fromLatin1(c.base);
        QByteArray out;
        QByteArray err;
        const QStringList arguments = c.options + QStringList{QStringLiteral(ZINTRA_SOURCE_DIR "/examples/") + c.input,
                                                              dir.filePath(base + QStringLiteral(".svg"))};
        ASSERT_EQ(RunBatch(arguments, out, err), 0) << err.toStdString();
        // The dash in the pattern matters: opamp_ac_csv-*.svg does not match the files of
        // opamp_ac_csv_c.
        const QStringList expected = QDir(expectedDir).entryList({base + QStringLiteral("-*.svg")}, QDir::Files, QDir::Name);
        // With no expected files the loop below would compare nothing and the case would pass.
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(FilesIn(dir.path()), expected);
        for (const QString& name : expected) {
            SCOPED_TRACE(name.toStdString());
            // Compared inside EXPECT_TRUE, so a difference prints the short message and not two
            // whole documents.
            EXPECT_TRUE(ReadAll(dir.filePath(name)) == ReadAll(expectedDir + u'/' + name)) << "bytes differ";
        }
    }
}

// Panels of different lengths, one with a point list of several blocks.
void AddPanels(TForm1& form, int count)
{
    for (int p = 0; p < count; ++p) {
        // The lengths are 50, 250000, 124, 161 and so on. With several threads the panels after
        // panel 1 can be finished long before it, which puts the order of results to the test.
        const int n = p == 1 ? 250000 : 50 + 37 * p;
        TPoints points;
        points.reserve(static_cast<size_t>(n));
        // Frequency and height both grow with the panel index (panel 2 is 3 * sin(0.003 * i)), so
        // a document that ended up under another panel's name would differ in its bytes.
        for (int i = 0; i < n; ++i)
            points.emplace_back(i * 1e-6, std::sin(i * 0.001 * (p + 1)) * (p + 1));
        AddTestPanel(form, QStringLiteral("panel %1").arg(p), {points, {{0, 1}, {2, 3}}});
    }
}

// Each panel written alone, straight into its file, as the reference.
QList<QByteArray> WrittenAlone(TForm1& form, const QString& folder)
{
    // The position in the list is the panel index, which the callers rely on. A failed write is
    // only an EXPECT here, because ASSERT cannot be used in a function that returns a value.
    QList<QByteArray> documents;
    for (int i = 0; i < form.Charts.size(); ++i) {
        const QString name = folder + QStringLiteral("/alone-%1.svg").arg(i);
        EXPECT_TRUE(form.WriteChartSVGFile(i, name));
        documents << ReadAll(name);
    }
    return documents;
}

TEST(ExportParallel, NewAndExistingFilesGetTheBytesOfOnePanelAlone)
{
    const QTemporaryDir reference;
    const QTemporaryDir dir;
    TForm1 form;
    AddPanels(form, 7);
    const QList<QByteArray> alone = WrittenAlone(form, reference.path());
    // Guards the test data: panel 1 must give more than 3145728 bytes, about 12.6 for each of its
    // 250000 points, or the case of a long document would no longer be covered.
    ASSERT_GT(alone[1].size(), 3 * (1 << 20)) << "one document spans several blocks";

    // Both rounds write to the same folder and names: the first finds it empty, the second meets
    // the files the first one left.
    for (const char* round : {"new files (renamed spools)", "existing files (copied into)"}) {
        SCOPED_TRACE(round);
        QStringList failed;
        const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")), &failed);
        EXPECT_TRUE(failed.isEmpty());
        ASSERT_EQ(written.size(), 7);
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            // The returned names must come in panel order, whatever order the panels were finished
            // in.
            EXPECT_EQ(written[i], form.ChartSVGFileName(i, dir.path() + u'/', QStringLiteral("run")));
            EXPECT_TRUE(ReadAll(written[i]) == alone[i]);
        }
        EXPECT_EQ(FilesIn(dir.path()).size(), 7) << "no spool is left behind";
        // Before the second round: an existing file keeps its permissions, as when truncated.
        QFile::setPermissions(written[3], QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    EXPECT_EQ(QFileInfo(form.ChartSVGFileName(3, dir.path() + u'/', QStringLiteral("run"))).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());
}

TEST(ExportParallel, EveryThreadCountWritesTheSameFiles)
{
    const QTemporaryDir reference;
    TForm1 form;
    AddPanels(form, 5);
    const QList<QByteArray> alone = WrittenAlone(form, reference.path());
    // With five panels this covers a single thread, fewer threads than panels, and more threads
    // than there is work for.
    for (const int threads : {1, 2, 3, 16}) {
        SCOPED_TRACE(threads);
        // A new folder for each thread count, so no run can pass on the files of the one before.
        const QTemporaryDir dir;
        std::vector<svg::TPanelFile> files;
        // The snapshots are all taken here, before the writing starts; the writer gets file names
        // and snapshots, not the charts themselves.
        for (int i = 0; i < form.Charts.size(); ++i)
            files.push_back({dir.filePath(QStringLiteral("p%1.svg").arg(i)), svg::SnapshotChart(*form.Charts[i])});
        const std::vector<svg::TPanelResult> results = svg::WritePanelFiles(files, threads);
        // Results are matched to files by index below, so the sizes must agree first.
        ASSERT_EQ(results.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(results[i].outcome, svg::TPanelOutcome::Written);
            EXPECT_TRUE(ReadAll(files[i].fileName) == alone[static_cast<int>(i)]);
        }
        EXPECT_EQ(FilesIn(dir.path()).size(), files.size());
    }
}

// One situation prepared in the folder, and what the export of six panels must make of it. A panel
// that is not in whole must have no file, unless setup itself put a folder or link under its name.
struct TParallelFailure {
    const char* name;
    // Prepares the folder for panel names made with base "run"; false: cannot be shown here.
    std::function<bool(TForm1& form, const QString& folder)> setup;
    QList<int> notCreated;  // reported as "Error writing SVG file.", in order
    int throwsAt;           // -1: no I/O error
    QList<int> whole;       // documents complete afterwards
};

TEST(ExportParallel, FailuresKeepTheirOrderAndMeaning)
{
    // Must give the name the export will use for run.svg in this folder, or the obstacles would
    // stand beside the files and not in their way.
    const auto name = [](TForm1& form, const QString& folder, int i) {
        return form.ChartSVGFileName(i, folder + u'/', QStringLiteral("run"));
    };
    // Writes to /dev/full fail for lack of space although opening it succeeds, so this shows an
    // error in the middle of writing, where a folder under the name already prevents the opening.
    const auto full = [name](TForm1& form, const QString& folder, int i) {
        return QFileInfo::exists(QStringLiteral("/dev/full")) &&
               QFile::link(QStringLiteral("/dev/full"), name(form, folder, i));
    };
    const TParallelFailure cases[] = {
        {"panels 1 and 4 taken by folders: only they are reported, the rest written",
         [name](TForm1& form, const QString& folder) {
             return QDir().mkpath(name(form, folder, 1)) && QDir().mkpath(name(form, folder, 4));
         },
         {1, 4}, -1, {0, 2, 3, 5}},
        {"a full device at panel 3: 0 to 2 whole, the error names panel 3, 4 and 5 untouched",
         [full](TForm1& form, const QString& folder) { return full(form, folder, 3); }, {}, 3, {0, 1, 2}},
        {"a folder at panel 1 and a full device at panel 4: 1 reported, then the error at 4",
         [name, full](TForm1& form, const QString& folder) {
             // Traced: 0 is written, 1 is reported and passed over, 2 and 3 are written, 4 throws,
             // and 5 must not appear.
             return QDir().mkpath(name(form, folder, 1)) && full(form, folder, 4);
         },
         {1}, 4, {0, 2, 3}},
        {"a full device at panel 0: nothing else written",
         [full](TForm1& form, const QString& folder) { return full(form, folder, 0); }, {}, 0, {}},
        {"a full device at panel 2 and a folder at panel 4: the folder after the error is not reported",
         [name, full](TForm1& form, const QString& folder) {
             return full(form, folder, 2) && QDir().mkpath(name(form, folder, 4));
         },
         {}, 2, {0, 1}},
    };
    for (const TParallelFailure& c : cases) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir dir;
        TForm1 form;
        AddPanels(form, 6);
        // Runs after the panels were added, because the file names are made from them, and before
        // the export.
        if (!c.setup(form, dir.path())) {
            // Only this case is passed over; GTEST_SKIP would leave the whole test and drop the
            // cases after it.
            std::printf("[  SKIPPED ] %s: not available on this machine\n", c.name);
            continue;
        }
        // Handed over by pointer, so the names gathered before an exception can still be read
        // after it.
        QStringList failed;
        int thrownAt = -1;
        try {
            form.WriteAllChartsSVG(dir.filePath(QStringLiteral("run.svg")), &failed);
        } catch (const EInOutError& e) {
            // The panel is found by its file name in the message. If no name matches, thrownAt
            // stays -1 and the comparison fails for a case that expects an error.
            for (int i = 0; i < 6; ++i)
                if (std::string(e.what()).find(QFileInfo(name(form, dir.path(), i)).fileName().toStdString()) != std::string::npos)
                    thrownAt = i;
        }
        EXPECT_EQ(thrownAt, c.throwsAt);
        QStringList expectedFailed;
        // Built in panel order; the comparison below therefore checks the order of the reports as
        // well.
        for (const int i : c.notCreated)
            expectedFailed << name(form, dir.path(), i);
        EXPECT_EQ(failed, expectedFailed);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const QFileInfo info(name(form, dir.path(), i));
            if (c.whole.contains(i)) {
                EXPECT_TRUE(IsWhole(info.filePath()));
            } else if (!info.isSymLink() && !info.isDir()) {
                // Folders and links are exempt, since setup put them there. A link replaced by a
                // plain file is no longer a link and is caught here.
                EXPECT_FALSE(info.exists()) << "nothing written for it";
            }
            if (info.isSymLink()) {
                EXPECT_EQ(info.symLinkTarget(), QStringLiteral("/dev/full")) << "a device stays what it was";
            }
        }
        for (const QString& entry : FilesIn(dir.path()))
            EXPECT_FALSE(entry.startsWith(u'.')) << "spool left behind: " << entry.toStdString();
    }
}

TEST(ExportParallel, MissingFolderReportsEveryPanelAndCreatesNothing)
{
    const QTemporaryDir dir;
    TForm1 form;
    AddPanels(form, 4);
    QStringList failed;
    // A missing folder counts as files that could not be created: every panel is reported and
    // nothing is thrown.
    const QStringList written = form.WriteAllChartsSVG(dir.filePath(QStringLiteral("not there/run.svg")), &failed);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(failed.size(), 4);
    EXPECT_TRUE(FilesIn(dir.path()).isEmpty());
    // The export must not create the folder on its own.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("not there"))));
}

}  // namespace
