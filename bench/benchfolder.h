#pragma once
// Where the loader's benchmark inputs are, written when missing (bench_parallel, bench_process).

#include "bench/benchfiles.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The folder of the benchmark inputs: ZINTRA_BENCH_DIR when set, else a new temporary folder that
// `temporary` keeps; the files missing there are written. Empty when one cannot be written.
inline std::string BenchFolderWith(const std::vector<TBenchFile>& files, std::unique_ptr<QTemporaryDir>& temporary)
{
    std::string folder = qEnvironmentVariable("ZINTRA_BENCH_DIR").toStdString();
    if (folder.empty()) {
        temporary = std::make_unique<QTemporaryDir>();
        folder = temporary->path().toStdString();
    }
    for (const TBenchFile& file : files) {
        const std::string path = folder + "/" + file.name;
        if (!QFile::exists(QString::fromStdString(path)) && !WriteBenchFile(file, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return {};
        }
    }
    return folder;
}
