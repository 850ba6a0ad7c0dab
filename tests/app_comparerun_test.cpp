// A run loaded for comparison reads its file with the loader's reader and no window: its columns,
// names and refusals must be those of the same file loaded by a window (File|Load).
#include "app/comparerun.h"
#include "app/plot.h"
#include "data/errors.h"
#include "data/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <span>
#include <string>
#include <vector>

namespace {

// The file loaded by a window, with the message a comparison would give for it (empty: loaded).
struct TWindowLoad {
    // Stays at its default value when loading throws, so it means something only while Error is
    // empty.
    TRunColumns Columns;
    QString Error;
};

// Opens, loads and closes in that order and turns an exception into text, so a failure can be
// compared with the one TCompareRun::Load reports through its error argument.
TWindowLoad LoadInWindow(TForm1& form, const QString& path)
{
    TWindowLoad load;
    try {
        TTextFile file;
        file.Open(path);
        form.LoadCSVFile(file);
        file.Close();
        // Taken once the file is closed, from what the form itself holds.
        load.Columns = RunColumnsOf(form);
    } catch (const EInOutError&) {
        // An open failure has its message built from the path; other failures keep the text of the
        // exception. The handler for it has to stand ahead of the general one.
        load.Error = QStringLiteral("Cannot open file ") + path;
    } catch (const std::exception& e) {
        load.Error = QString::fromUtf8(e.what());
    }
    return load;
}

// std::span has no operator==, so both sides are copied into vectors, which EXPECT_EQ can compare
// and print.
std::vector<double> Values(std::span<const double> values) { return {values.begin(), values.end()}; }

// The parameter is a file path relative to the source directory.
class CompareRunLoad : public testing::TestWithParam<const char*> {};

// Loads one file both ways and takes the window's outcome as the expected one, so no column values
// or messages are written out here.
TEST_P(CompareRunLoad, ReadsAsTheWindowLoads)
{
    const QString path = QStringLiteral(ZINTRA_SOURCE_DIR "/") + QString::fromLatin1(GetParam());
    TForm1 form;
    const TWindowLoad window = LoadInWindow(form, path);
    TCompareRun run;
    QString error;
    const bool loaded = run.Load(path, error);
    EXPECT_EQ(loaded, window.Error.isEmpty());
    EXPECT_EQ(error, window.Error);
    if (!loaded) {
        // A refused file must leave no columns behind, and there is nothing further to compare.
        EXPECT_TRUE(run.Columns().Vectors.empty());
        return;
    }
    const TRunColumns& got = run.Columns();
    EXPECT_EQ(got.FirstColumn, window.Columns.FirstColumn);
    EXPECT_EQ(got.Named, window.Columns.Named);
    // Fatal on a mismatch, because the loop indexes both lists with the same k.
    ASSERT_EQ(got.Vectors.size(), window.Columns.Vectors.size());
    for (std::size_t k = 0; k < got.Vectors.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(got.Vectors[k].Name, window.Columns.Vectors[k].Name);
        EXPECT_EQ(Values(got.Vectors[k].X), Values(window.Columns.Vectors[k].X));
        EXPECT_EQ(Values(got.Vectors[k].Y), Values(window.Columns.Vectors[k].Y));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CompareRunLoad,
    testing::Values("examples/rc_lowpass.csv", "examples/rc_lowpass.dat", "examples/compare/rc_coarse.dat",
                    "examples/rc_lowpass_tran.raw", "examples/rc_lowpass_ac.raw", "tests/data/load_10_vectors.csv",
                    "tests/data/load_11_vectors.csv", "tests/data/load_blank_header.dat", "tests/data/load_tab.dat",
                    "tests/data/load_fewer_names.csv", "tests/data/load_more_names.csv",
                    "tests/data/load_quoted_commas.csv", "tests/data/load_bom.csv", "tests/data/load_header_only.csv",
                    "tests/data/load_bad_number.csv", "tests/data/load_bad_x.csv", "tests/data/load_empty.csv",
                    "tests/data/load_one_field.csv", "tests/data/no_such_file.csv"),
    [](const testing::TestParamInfo<const char*>& info) {
        // Test names may hold only letters, digits and underscores, and must be unique. The
        // extension is kept, so examples/rc_lowpass.csv and its .dat sibling become rc_lowpass_csv
        // and rc_lowpass_dat.
        std::string name = info.param;
        name = name.substr(name.find_last_of('/') + 1);
        // The cast matters: std::isalnum is undefined for a negative char.
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(CompareRunLoad, TheWindowsReadOptionsApply)
{
    // A blank-separated header is one name unless names are split from it, as File|Load does
    // with the option on.
    const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("split.dat"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("time v(a) v(b)\n0 1 2\n1 3 4\n");
    // Closed before loading, so that the buffered text is on disk.
    file.close();
    TCompareRun whole;
    TCompareRun split;
    QString error;
    ASSERT_TRUE(whole.Load(path, error));
    TReadOptions options;
    options.SplitHeaderNames = true;
    options.Threads = 2;
    ASSERT_TRUE(split.Load(path, options, error));
    // Split, the header gives three names: the first goes to the first column, which leaves two
    // vectors.
    ASSERT_EQ(split.Columns().Vectors.size(), 2u);
    EXPECT_EQ(split.Columns().Vectors[1].Name, QStringLiteral("v(b)"));
    EXPECT_EQ(split.Columns().FirstColumn, QStringLiteral("time"));
    EXPECT_NE(whole.Columns().Vectors[1].Name, QStringLiteral("v(b)"));
    // The third field of each data row: 2 from "0 1 2" and 4 from "1 3 4".
    EXPECT_EQ(Values(split.Columns().Vectors[1].Y), (std::vector<double>{2, 4}));
}

// Columns taken of a run or of a window read what they were taken of after a reload frees that
// file: a difference or comparison made from them meanwhile never reads another file's memory.
TEST(CompareRunLoad, ColumnsTakenOutliveAReload)
{
    const QTemporaryDir dir;
    // Returns the path with the file already complete, as the local QFile closes when the lambda
    // ends.
    const auto write = [&](const char* name, const char* text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    };
    const QString first = write("first.csv", "time,v\n0,1\n1,2\n2,3\n3,4\n");
    // Same times and row count as the first file, but -7 in each row, so a value read from the
    // wrong file shows at once.
    const QString second = write("second.csv", "time,v\n0,-7\n1,-7\n2,-7\n3,-7\n");
    const std::vector<double> time{0, 1, 2, 3}, v{1, 2, 3, 4};

    TCompareRun run;
    QString error;
    ASSERT_TRUE(run.Load(first, error));
    // Kept as an object of its own, not a reference, since run.Columns() describes the second file
    // after the reload.
    const TRunColumns ofRun = run.Columns();
    TForm1 form;
    ASSERT_TRUE(LoadInWindow(form, first).Error.isEmpty());
    const TRunColumns ofWindow = RunColumnsOf(form);

    // Both holders move on to the second file before the kept columns are read.
    ASSERT_TRUE(run.Load(second, error));
    ASSERT_TRUE(LoadInWindow(form, second).Error.isEmpty());
    for (const TRunColumns* kept : {&ofRun, &ofWindow}) {
        SCOPED_TRACE(kept == &ofRun ? "run" : "window");
        ASSERT_EQ(kept->Vectors.size(), 1u);
        EXPECT_EQ(Values(kept->Vectors[0].X), time);
        EXPECT_EQ(Values(kept->Vectors[0].Y), v);
    }
    // Shows that the reload did take effect; otherwise the old values above would prove nothing.
    EXPECT_EQ(Values(run.Columns().Vectors[0].Y), (std::vector<double>(4, -7)));
}

}  // namespace
