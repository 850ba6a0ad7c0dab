// A comma-decimal locale changes nothing: zintra-export's summary and SVG files are the same,
// byte for byte, with the C library's locale and Qt's default locale set to German as without.
// The German locale is built into a temporary folder when the system has none (LOCPATH), so
// the system itself is never touched.
#include "app/batch.h"
#include "printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace {

QString Fixture(const char* name) { return QStringLiteral(ZINTRA_TEST_DATA "/") + QString::fromLatin1(name); }

// The inputs: the README's example, a blank-separated sweep through zero, numbers at the edges.
QStringList Inputs()
{
    return {QStringLiteral(ZINTRA_SOURCE_DIR "/examples/rc_lowpass.csv"), Fixture("load_dc_sweep.dat"),
            Fixture("hostile_opposite_extremes.csv"), Fixture("hostile_denormals.csv")};
}

bool DecimalCommaNow()
{
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::strcmp(text, "1,5") == 0;
}

// A German UTF-8 locale the C library can switch to: an installed one, or one built with
// localedef into folder (LOCPATH then points there). Empty with a reason when neither works.
struct TGermanLocale {
    std::string name;
    QString locPath;  // empty: installed on the system
    QString reason;
};

TGermanLocale FindGermanLocale(const QString& folder)
{
    TGermanLocale found;
    // A folder of an earlier call may be gone: look at the system's own locales first.
    qunsetenv("LOCPATH");
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* candidate : {"de_DE.UTF-8", "de_DE.utf8"}) {
        if (std::setlocale(LC_ALL, candidate) && DecimalCommaNow()) {
            found.name = candidate;
            break;
        }
    }
    if (found.name.empty()) {
        QDir().mkpath(folder);
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         folder + QStringLiteral("/de_DE.UTF-8")});
        // localedef reports warnings with a non-zero status and still writes the locale.
        if (!localedef.waitForFinished(60000) || !QFileInfo(folder + QStringLiteral("/de_DE.UTF-8/LC_NUMERIC")).exists()) {
            found.reason = QStringLiteral("no German locale installed and localedef could not build one: ") +
                           QString::fromLocal8Bit(localedef.readAllStandardError()).left(300);
        } else {
            qputenv("LOCPATH", QFile::encodeName(folder));
            if (std::setlocale(LC_ALL, "de_DE.UTF-8") && DecimalCommaNow()) {
                found.name = "de_DE.UTF-8";
                found.locPath = folder;
            } else {
                found.reason = QStringLiteral("the locale built by localedef does not load");
            }
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
    return found;
}

struct TRun {
    int exit = -1;
    QByteArray summary;                   // the standard output's summary line
    std::map<QString, QByteArray> files;  // SVG file name (without folder) -> contents
};

TRun Export(const QString& input, const QString& folder)
{
    TRun run;
    QByteArray out;
    QByteArray err;
    run.exit = RunBatch({QStringLiteral("--summary"), input, folder + QStringLiteral("/out.svg")}, out, err);
    run.summary = out.left(out.indexOf('\n'));
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
        QFile file(folder + u'/' + name);
        if (file.open(QIODevice::ReadOnly))
            run.files[name] = file.readAll();
    }
    return run;
}

void ExpectSame(const TRun& plain, const TRun& other)
{
    EXPECT_EQ(other.exit, plain.exit);
    EXPECT_EQ(other.summary.toStdString(), plain.summary.toStdString());
    ASSERT_EQ(other.files.size(), plain.files.size());
    for (const auto& [name, bytes] : plain.files) {
        SCOPED_TRACE(name.toStdString());
        const auto it = other.files.find(name);
        ASSERT_NE(it, other.files.end());
        EXPECT_TRUE(it->second == bytes) << "the documents differ";
    }
}

}  // namespace

TEST(CommaLocale, InProcessSummaryAndSvgAreIdentical)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TGermanLocale german = FindGermanLocale(dir.filePath(QStringLiteral("locale")));
    const bool haveC = !german.name.empty();

    for (const QString& input : Inputs()) {
        SCOPED_TRACE(input.toStdString());
        const QString plainDir = dir.filePath(QFileInfo(input).baseName() + QStringLiteral("-plain"));
        const QString germanDir = dir.filePath(QFileInfo(input).baseName() + QStringLiteral("-de"));
        QDir().mkpath(plainDir);
        QDir().mkpath(germanDir);
        const TRun plain = Export(input, plainDir);
        ASSERT_EQ(plain.exit, 0);
        ASSERT_FALSE(plain.files.empty());

        const std::string savedC = std::setlocale(LC_ALL, nullptr);
        const QLocale savedQt;
        if (haveC) {
            ASSERT_NE(std::setlocale(LC_ALL, german.name.c_str()), nullptr);
            ASSERT_TRUE(DecimalCommaNow()) << "the C library writes a decimal comma now";
        }
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_EQ(QLocale().toString(1.5), QStringLiteral("1,5")) << "Qt's default locale writes a decimal comma now";
        const TRun inGerman = Export(input, germanDir);
        QLocale::setDefault(savedQt);
        std::setlocale(LC_ALL, savedC.c_str());

        ExpectSame(plain, inGerman);
    }
    if (!haveC)
        GTEST_SKIP() << "only Qt's default locale was German: " << german.reason.toStdString();
}

// The program itself started under LC_ALL=de_DE.UTF-8 (and LANG, from which Qt takes its system
// locale) writes what the plain run writes.
TEST(CommaLocale, ZintraExportUnderGermanEnvironmentIsIdentical)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../zintra-export");
    ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TGermanLocale german = FindGermanLocale(dir.filePath(QStringLiteral("locale")));
    if (german.name.empty())
        GTEST_SKIP() << german.reason.toStdString();

    for (const QString& input : Inputs()) {
        SCOPED_TRACE(input.toStdString());
        const QString plainDir = dir.filePath(QFileInfo(input).baseName() + QStringLiteral("-plain"));
        const QString germanDir = dir.filePath(QFileInfo(input).baseName() + QStringLiteral("-de"));
        QDir().mkpath(plainDir);
        QDir().mkpath(germanDir);
        const TRun plain = Export(input, plainDir);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QString::fromStdString(german.name));
        env.insert(QStringLiteral("LANG"), QString::fromStdString(german.name));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("LOCPATH"));
        if (!german.locPath.isEmpty())
            env.insert(QStringLiteral("LOCPATH"), german.locPath);
        process.setProcessEnvironment(env);
        if (QFileInfo(QStringLiteral("/usr/bin/printf")).isExecutable()) {
            // The environment really switches a program to the decimal comma.
            QProcess probe;
            probe.setProcessEnvironment(env);
            probe.start(QStringLiteral("/usr/bin/printf"), {QStringLiteral("%.1f"), QStringLiteral("1,5")});
            ASSERT_TRUE(probe.waitForFinished(10000));
            EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("1,5"));
        }
        process.start(program, {QStringLiteral("--summary"), input, germanDir + QStringLiteral("/out.svg")});
        ASSERT_TRUE(process.waitForFinished(60000));
        TRun inGerman;
        inGerman.exit = process.exitCode();
        const QByteArray out = process.readAllStandardOutput();
        inGerman.summary = out.left(out.indexOf('\n'));
        for (const QString& name : QDir(germanDir).entryList({QStringLiteral("*.svg")}, QDir::Files)) {
            QFile file(germanDir + u'/' + name);
            if (file.open(QIODevice::ReadOnly))
                inGerman.files[name] = file.readAll();
        }
        ExpectSame(plain, inGerman);
    }
}
