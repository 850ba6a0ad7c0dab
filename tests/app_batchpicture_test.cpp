// zintra-export's --png, --scale and --pdf: written beside the summary and the SVG files, the
// sizes asked for, and wrong or failing uses reported with their exit codes.

#include "app/batch.h"
#include "printers.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The path is joined by string literal concatenation, so ZINTRA_SOURCE_DIR has to expand to a
// quoted literal. The file's four vectors are where the counts of 4 in the first test come from.
const QString kExample = QStringLiteral(ZINTRA_SOURCE_DIR "/examples/opamp_ac.csv");

TEST(BatchPicture, PngPdfSummaryAndSvgTogether)
{
    const QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("w.png"));
    const QString pdf = dir.filePath(QStringLiteral("w.pdf"));
    QByteArray out;
    QByteArray err;
    // Values are given both as the next argument and after an equals sign, so both spellings are
    // covered. Of the two bare names, the first is the input and the second the SVG target.
    const int code = RunBatch({QStringLiteral("--summary"), QStringLiteral("--size"), QStringLiteral("500x300"),
                               QStringLiteral("--png"), png, QStringLiteral("--scale=3"), QStringLiteral("--pdf"), pdf,
                               kExample, dir.filePath(QStringLiteral("s.svg"))},
                              out, err);
    ASSERT_EQ(code, 0) << err.toStdString();
    // --size times --scale: 500 x 3 by 300 x 3 pixels.
    EXPECT_EQ(QImage(png).size(), QSize(1500, 900));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("%PDF-"));
    // Without trimmed() the final newline would add an empty last element and the count below
    // would be 8, not 7.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1 + 2 + 4);  // the summary, the pictures, one SVG file per panel
    EXPECT_TRUE(lines[0].startsWith("{\"vectors\":4"));
    EXPECT_TRUE(lines.contains(png.toUtf8()));
    EXPECT_TRUE(lines.contains(pdf.toUtf8()));
}

TEST(BatchPicture, DefaultScaleIsTwo)
{
    const QTemporaryDir dir;
    QByteArray out;
    QByteArray err;
    ASSERT_EQ(RunBatch({QStringLiteral("--png=") + dir.filePath(QStringLiteral("w.png")), kExample}, out, err), 0)
        << err.toStdString();
    // With neither --size nor --scale given, the default 672 x 512 is doubled to 1344 x 1024.
    EXPECT_EQ(QImage(dir.filePath(QStringLiteral("w.png"))).size(), QSize(672 * 2, 512 * 2));
}

TEST(BatchPicture, WrongArgumentsAndFailures)
{
    const QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("w.png"));
    // A named pipe stands for every target that is no regular file (a device like /dev/null).
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // Nobody reads from this pipe, so a plain blocking open for writing would wait forever. The
    // refusal has to come before the target is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        const char* name;
        QStringList arguments;
        // 2 for arguments refused up front, 1 for a run that started and then failed.
        int code;
        const char* message;  // on the error stream
    } cases[] = {
        {"scale above 4", {"--png", png, "--scale", "5", kExample}, 2, "bad scale '5'"},
        {"scale not a number", {"--png", png, "--scale=two", kExample}, 2, "bad scale 'two'"},
        {"scale without png", {"--scale", "3", kExample}, 2, "--scale needs --png"},
        {"png without a name", {kExample, "--png"}, 2, "--png needs a value"},
        {"empty pdf name", {"--pdf=", kExample}, 2, "--pdf needs a file name"},
        {"png into a missing folder", {"--png", dir.filePath("none/w.png"), kExample}, 1, "w.png"},
        {"pdf into a missing folder", {"--pdf", dir.filePath("none/w.pdf"), kExample}, 1, "w.pdf"},
        {"png onto a named pipe", {"--png", pipe, kExample}, 1, "is not a regular file"},
        {"pdf onto a named pipe", {"--pdf", pipe, kExample}, 1, "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh buffers for each case, so a message left by an earlier one cannot satisfy the
        // check.
        QByteArray out;
        QByteArray err;
        EXPECT_EQ(RunBatch(c.arguments, out, err), c.code);
        EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    // Only the two bad scale cases name this path, so a file here would mean a picture was written
    // before the scale was checked.
    EXPECT_FALSE(QFileInfo::exists(png)) << "nothing written after wrong arguments";
    // Both halves matter: a deleted pipe fails exists(), and a plain file renamed over it fails
    // !isFile().
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile()) << "the pipe is not replaced";
}

TEST(BatchPicture, NoPictureAfterALoadError)
{
    const QTemporaryDir dir;
    QByteArray out;
    QByteArray err;
    EXPECT_EQ(RunBatch({QStringLiteral("--png"), dir.filePath(QStringLiteral("w.png")), dir.filePath(QStringLiteral("missing.csv"))},
                       out, err),
              1);
    // The failed load must end the run before the picture is drawn, or an empty one would be left
    // behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("w.png"))));
}

}  // namespace
