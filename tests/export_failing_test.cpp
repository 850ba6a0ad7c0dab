// The SVG export onto output that fails, as one table: the export's steps after its dialog
// (each panel in turn through WriteChartSVG) on a loaded file of three panels. A file that
// cannot be created is reported on standard output and skipped; a write that fails, or a full
// name over 259 characters, ends the export with an error. In every case the files written
// before stay whole and nothing outside the chosen folder changes.
#include "app/plot.h"
#include "data/errors.h"
#include "data/textfile.h"
#include "printers.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString kLine = QStringLiteral("Error writing SVG file.");

// Three vectors: the middle one's name is long, so its file name is the longest.
const QByteArray kInput = "time,a,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb,c\n0,1,2,3\n1,2,3,4\n2,0,1,5\n";

void LoadThreePanels(TForm1& form, const QString& dir)
{
    const QString path = dir + QStringLiteral("/three.csv");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kInput);
    out.close();
    TTextFile file;
    file.Open(path);
    form.LoadCSVFile(file);
    file.Close();
    ASSERT_EQ(form.Charts.size(), 3);
}

// A written document read back to its end: well-formed XML whose last line closes it.
bool IsWholeDocument(const QString& name)
{
    QFile file(name);
    if (QFileInfo(name).isSymLink() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError() && bytes.endsWith("</svg>\r\n");
}

// Every entry under root with its kind, size and time, so any change shows.
QStringList Tree(const QString& root, const QString& skip = QString())
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!skip.isEmpty() && (path == skip || path.startsWith(skip + u'/')))
            continue;
        const QFileInfo info(path);
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(path, info.isSymLink() ? info.symLinkTarget() : QString())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

struct TFailCase {
    const char* name;
    // Prepares the chosen folder under outer (with its trailing separator) and the base name;
    // nullopt when the case cannot be shown here (a reason is printed).
    std::function<std::optional<std::pair<QString, QString>>(TForm1& form, const QString& outer)> setup;
    int reportedLines;         // "Error writing SVG file." lines
    int throwsAtPanel;         // -1: the export runs to its end
    QList<int> wholePanels;    // panels whose documents are complete afterwards
};

QString NameOf(const TForm1& form, int panel, const QString& folder, const QString& base)
{
    return form.ChartSVGFileName(panel, folder, base);
}

std::vector<TFailCase> Cases()
{
    const auto inOut = [](const QString& outer) {
        const QString folder = outer + QStringLiteral("/out/");
        QDir().mkpath(folder);
        return folder;
    };
    return {
        {"a folder that does not exist: each panel reported, nothing created",
         [](TForm1&, const QString& outer) {
             return std::optional(std::pair(outer + QStringLiteral("/out/not there/"), QStringLiteral("run")));
         },
         3, -1, {}},
        {"a folder on a read-only file system: each panel reported",
         [](TForm1&, const QString&) -> std::optional<std::pair<QString, QString>> {
             // Even root cannot create files in /proc.
             if (!QFileInfo(QStringLiteral("/proc")).isDir())
                 return std::nullopt;
             return std::pair(QStringLiteral("/proc/"), QStringLiteral("zintra-run"));
         },
         3, -1, {}},
        {"one name taken by a folder: only that panel is skipped",
         [inOut](TForm1& form, const QString& outer) {
             const QString folder = inOut(outer);
             QDir().mkpath(NameOf(form, 1, folder, QStringLiteral("run")));
             return std::optional(std::pair(folder, QStringLiteral("run")));
         },
         1, -1, {0, 2}},
        {"a full device where panel 1 goes: panel 0 whole, the export ends there",
         [inOut](TForm1& form, const QString& outer) -> std::optional<std::pair<QString, QString>> {
             if (!QFileInfo::exists(QStringLiteral("/dev/full")))
                 return std::nullopt;
             const QString folder = inOut(outer);
             QFile::link(QStringLiteral("/dev/full"), NameOf(form, 1, folder, QStringLiteral("run")));
             return std::pair(folder, QStringLiteral("run"));
         },
         0, 1, {0}},
        {"a full device where the first panel goes: nothing written",
         [inOut](TForm1& form, const QString& outer) -> std::optional<std::pair<QString, QString>> {
             if (!QFileInfo::exists(QStringLiteral("/dev/full")))
                 return std::nullopt;
             const QString folder = inOut(outer);
             QFile::link(QStringLiteral("/dev/full"), NameOf(form, 0, folder, QStringLiteral("run")));
             return std::pair(folder, QStringLiteral("run"));
         },
         0, 0, {}},
        {"a full name over 259 characters for panel 1: refused before it is created",
         [inOut](TForm1& form, const QString& outer) {
             const QString folder = inOut(outer);
             // Panel 0's full name takes exactly 259 characters; panel 1's title is longer.
             const qsizetype used = QFileInfo(NameOf(form, 0, folder, QString())).absoluteFilePath().size();
             const QString base(259 - used, u'n');
             return std::optional(std::pair(folder, base));
         },
         0, 1, {0}},
    };
}

}  // namespace

TEST(ExportFailing, Table)
{
    for (const TFailCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir outer;
        ASSERT_TRUE(outer.isValid());
        TForm1 form;
        form.FormCreate({});
        form.resize(672, 512);
        LoadThreePanels(form, outer.path());
        const auto chosen = c.setup(form, outer.path());
        if (!chosen) {
            std::printf("[  SKIPPED ] %s: not available on this machine\n", c.name);
            continue;
        }
        const auto& [folder, base] = *chosen;
        const QString chosenFolder = QDir::cleanPath(folder);
        const QStringList outside = Tree(outer.path(), chosenFolder);
        QStringList before;
        if (folder.startsWith(QStringLiteral("/proc")))
            before = QDir(folder).entryList({base + QStringLiteral("*")});

        testing::internal::CaptureStdout();
        int thrownAt = -1;
        QString message;
        for (int i = 0; i < form.Charts.size(); ++i) {
            try {
                form.WriteChartSVG(i, folder, base);
            } catch (const EInOutError& e) {
                thrownAt = i;
                message = QString::fromUtf8(e.what());
                break;
            }
        }
        const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());

        EXPECT_EQ(printed, QString(kLine + u'\n').repeated(c.reportedLines));
        EXPECT_EQ(thrownAt, c.throwsAtPanel) << message.toStdString();
        if (thrownAt >= 0) {
            EXPECT_TRUE(message.contains(QFileInfo(NameOf(form, thrownAt, folder, base)).fileName()))
                << "the error names the file: " << message.toStdString();
        }
        for (int i = 0; i < form.Charts.size(); ++i) {
            SCOPED_TRACE(i);
            const QString name = NameOf(form, i, folder, base);
            if (c.wholePanels.contains(i)) {
                EXPECT_TRUE(IsWholeDocument(name));
            } else if (!QFileInfo(name).isSymLink() && !QFileInfo(name).isDir()) {
                EXPECT_FALSE(QFileInfo::exists(name)) << "nothing written for it";
            }
        }
        // A device stays what it was: the link is not replaced by a file.
        for (int i = 0; i < form.Charts.size(); ++i) {
            const QFileInfo info(NameOf(form, i, folder, base));
            if (info.isSymLink()) {
                EXPECT_EQ(info.symLinkTarget(), QStringLiteral("/dev/full"));
            }
        }
        EXPECT_EQ(Tree(outer.path(), chosenFolder), outside) << "nothing outside the chosen folder changes";
        if (folder.startsWith(QStringLiteral("/proc"))) {
            EXPECT_EQ(QDir(folder).entryList({base + QStringLiteral("*")}), before);
        }
    }
}

// Permission bits make a folder read-only only for a user who is not root.
TEST(ExportFailing, FolderWithoutWritePermission)
{
#ifdef Q_OS_UNIX
    if (::geteuid() == 0)
        GTEST_SKIP() << "running as root, which writes into a folder whatever its permission bits say; "
                        "the read-only file system row of ExportFailing.Table covers a folder that refuses files";
#endif
    QTemporaryDir outer;
    ASSERT_TRUE(outer.isValid());
    TForm1 form;
    form.FormCreate({});
    LoadThreePanels(form, outer.path());
    const QString folder = outer.path() + QStringLiteral("/ro/");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    testing::internal::CaptureStdout();
    for (int i = 0; i < form.Charts.size(); ++i)
        form.WriteChartSVG(i, folder, QStringLiteral("run"));
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()), QString(kLine + u'\n').repeated(3));
    EXPECT_TRUE(QDir(folder).isEmpty());
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
