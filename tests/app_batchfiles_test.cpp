// zintra-export --out DIR FILE...: a saved view applied to several files, one JSON line per file
// in the order given and the totals, the outputs complete or absent, and the exit codes.
#include "app/batch.h"
#include "batchrun.h"
#include "testfile.h"
#include "views/savedview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QList<QJsonObject> JsonLines(const QByteArray& out)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    return lines;
}

// Three runs of one circuit and a view of them: "ok" peaks at 1, "high" at 2 (above the view's
// limit), "bad" stops at a value that is no number.
struct TFiles {
    TFiles()
    {
        TSavedView view;
        TSavedPanel panel;
        panel.vectors = QStringList{"v(out)", "v(gone)"};
        view.panels = {panel};
        view.meas = QStringLiteral(".meas tran peak MAX v(out) $ HI=1.5\n");
        viewFile = WriteTestFile(dir, "view.json", WriteSavedView(view));
        ok = WriteTestFile(dir, "ok.csv", "time,v(out)\n0,0\n1,1\n2,0.5\n");
        high = WriteTestFile(dir, "high.csv", "time,V(OUT)\n0,0\n1,2\n2,0.5\n");
        bad = WriteTestFile(dir, "bad.csv", "time,v(out)\n0,0\n1x,1\n");
        badMeas = WriteTestFile(dir, "bad.meas", ".meas tran peak MAX v(out) $ HI=1.5\n.meas tran x WHEN\n");
        EXPECT_TRUE(QDir(dir.path()).mkdir("out"));
        out = dir.filePath("out");
    }
    QTemporaryDir dir;
    QString viewFile, ok, high, bad, badMeas, out;
};

// Every file in folder, sorted.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(BatchFiles, LinesTotalsOutputsAndExitCodes)
{
    const TFiles f;
    const QStringList common{"--view", f.viewFile, "--size", "240x180", "--out", f.out};
    struct Row {
        const char* name;
        QStringList arguments;
        int code;
        QByteArray totals;               // the last line; empty: wrong arguments, nothing printed
        QStringList errors;              // per file: a part of its "error", empty for none
        QList<int> pass;                 // per file: its first result's pass (1, 0), or -1 for no results
        QStringList outputs;             // what DIR then holds
    };
    const Row rows[] = {
        {"one good, one bad, one above its limit",
         common + QStringList{"--formats", "svg,png,pdf", "--scale", "1", f.ok, f.bad, f.high},
         1,
         R"({"files":3,"failed":1,"failedLimits":1})",
         {"", "1x", ""},
         {1, -1, 0},
         {"high-0-V(OUT)vstime.svg", "high.pdf", "high.png", "ok-0-v(out)vstime.svg", "ok.pdf", "ok.png"}},
        {"a limit failed", common + QStringList{f.high, f.ok}, 3, R"({"files":2,"failed":0,"failedLimits":1})",
         {"", ""}, {0, 1}, {"high-0-V(OUT)vstime.svg", "ok-0-v(out)vstime.svg"}},
        {"all pass", common + QStringList{"--formats", "png", "--scale", "1", f.ok}, 0, R"({"files":1,"failed":0,"failedLimits":0})",
         {""}, {1}, {"ok.png"}},
        {"a statement that cannot be read", common + QStringList{"--meas", f.badMeas, f.ok}, 1,
         R"({"files":1,"failed":1,"failedLimits":0})", {"bad.meas: line 2, column"}, {1}, {}},
        {"the same name twice", common + QStringList{f.ok, f.ok}, 1, R"({"files":2,"failed":1,"failedLimits":0})",
         {"", "the same name"}, {1, -1}, {"ok-0-v(out)vstime.svg"}},
        {"a view that is not one", QStringList{"--view", f.ok, "--out", f.out, f.ok}, 1,
         R"({"files":1,"failed":1,"failedLimits":0})", {"ok.csv"}, {-1}, {}},
        {"no --out for three files", {"--view", f.viewFile, f.ok, f.high, f.bad}, 2, {}, {}, {}, {}},
        {"no file", {"--view", f.viewFile, "--out", f.out}, 2, {}, {}, {}, {}},
        {"no view", {"--out", f.out, f.ok}, 2, {}, {}, {}, {}},
        {"a DIR that does not exist", {"--view", f.viewFile, "--out", f.dir.filePath("none"), f.ok}, 2, {}, {}, {}, {}},
        {"a DIR that is a file", {"--view", f.viewFile, "--out", f.ok, f.ok}, 2, {}, {}, {}, {}},
        {"--formats without --out", {"--formats", "png", f.ok}, 2, {}, {}, {}, {}},
        {"--scale without png", common + QStringList{"--scale", "1", f.ok}, 2, {}, {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const QString& name : Entries(f.out))
            QFile::remove(QDir(f.out).filePath(name));
        const BatchRun run = RunExport(row.arguments);
        EXPECT_EQ(run.code, row.code) << run.err.constData();
        if (row.totals.isEmpty()) {
            EXPECT_EQ(run.out, QByteArray());
            EXPECT_TRUE(run.err.startsWith("zintra-export: ")) << run.err.constData();
            EXPECT_EQ(Entries(f.out), QStringList());
            continue;
        }
        const QList<QJsonObject> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), row.errors.size() + 1) << run.out.constData();
        EXPECT_TRUE(run.out.endsWith(row.totals + '\n')) << run.out.constData();
        const QStringList files = row.arguments.mid(row.arguments.size() - row.errors.size());
        for (qsizetype i = 0; i < row.errors.size(); ++i) {
            SCOPED_TRACE(i);
            const QJsonObject& line = lines[i];
            EXPECT_EQ(line.keys(), (QStringList{"error", "file", "meas", "measure", "missing", "summary"}));
            EXPECT_EQ(line.value("file").toString(), files[i]);
            if (row.errors[i].isEmpty()) {
                EXPECT_TRUE(line.value("error").isNull()) << line.value("error").toString().toStdString();
                EXPECT_EQ(line.value("missing").toArray(), QJsonArray{"v(gone)"});
            } else {
                EXPECT_TRUE(line.value("error").toString().contains(row.errors[i])) << line.value("error").toString().toStdString();
            }
            const QJsonValue meas = line.value("meas");
            if (row.pass[i] < 0) {
                EXPECT_TRUE(meas.isNull());
            } else {
                ASSERT_FALSE(meas.toArray().isEmpty());
                EXPECT_EQ(meas.toArray()[0].toObject().value("pass").toBool(), row.pass[i] == 1);
            }
        }
        // Each output complete or absent: no temporary is left beside them.
        EXPECT_EQ(Entries(f.out), row.outputs);
    }
}

// An output whose name in DIR is taken by a named pipe fails that file and leaves the pipe as
// it was: a rename would have put a plain file in its place.
TEST(BatchFiles, APipeInDirIsNotReplaced)
{
    const TFiles f;
    const QString pipe = QDir(f.out).filePath(QStringLiteral("ok.png"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const BatchRun run = RunExport({"--view", f.viewFile, "--size", "240x180", "--out", f.out, "--formats", "png",
                                    "--scale", "1", f.ok});
    EXPECT_EQ(run.code, 1) << run.err.constData();
    const QList<QJsonObject> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2) << run.out.constData();
    EXPECT_TRUE(lines[0].value("error").toString().contains("is not a plain file")) << run.out.constData();
    struct stat status {};
    ASSERT_EQ(lstat(QFile::encodeName(pipe).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// --summary and --measure go into each file's line as the one-file command prints them.
TEST(BatchFiles, SummaryAndMeasureAsForOneFile)
{
    const TFiles f;
    const BatchRun many = RunExport({"--summary", "--measure", "0:2", "--view", f.viewFile, "--out", f.out, f.ok, f.high});
    ASSERT_EQ(many.code, 3) << many.err.constData();
    const QList<QJsonObject> lines = JsonLines(many.out);
    ASSERT_EQ(lines.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const QString input = i == 0 ? f.ok : f.high;
        const QList<QJsonObject> one = JsonLines(RunExport({"--summary", "--view", f.viewFile, input}).out);
        const QList<QJsonObject> measured = JsonLines(RunExport({"--measure", "0:2", "--view", f.viewFile, input}).out);
        ASSERT_EQ(one.size(), 2);
        ASSERT_EQ(measured.size(), 2);
        EXPECT_EQ(lines[i].value("summary").toObject(), one[1]);
        EXPECT_EQ(lines[i].value("measure").toObject(), measured[1]);
        EXPECT_EQ(lines[i].value("missing").toArray(), one[0].value("missing").toArray());
    }
}

// The program runs its files in processes of its own, in parallel (here two, of two files and of
// one): it prints what this process prints running them one after the other, and writes the
// same bytes.
TEST(BatchFiles, TheProgramInParallelAsInOrder)
{
    const QString program = QCoreApplication::applicationDirPath() + "/../zintra-export";
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "zintra-export is not built next to the tests";
    const TFiles f;
    ASSERT_TRUE(QDir(f.dir.path()).mkdir("program"));
    const auto arguments = [&](const QString& out) {
        return QStringList{"--summary", "--formats", "svg,png", "--view", f.viewFile, "--out", out, "--jobs", "2",
                           f.ok, f.bad, f.high};
    };
    QProcess process;
    process.start(program, arguments(f.dir.filePath("program")));
    ASSERT_TRUE(process.waitForFinished(60000));
    const BatchRun here = RunExport(arguments(f.out));
    EXPECT_EQ(process.exitCode(), here.code);
    EXPECT_EQ(process.readAllStandardOutput(), here.out);
    const QStringList files = Entries(f.out);
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(Entries(f.dir.filePath("program")), files);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile a(QDir(f.dir.filePath("program")).filePath(name));
        QFile b(QDir(f.out).filePath(name));
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        EXPECT_EQ(a.readAll(), b.readAll());
    }
}

}  // namespace
