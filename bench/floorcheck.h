#pragma once
// Whether the floor reads the values the loader reads: the floor is only a floor of the loader if
// it does the same work, so a benchmark checks this once per file before it times either.

#include "bench/parallelfloor.h"
#include "data/readtable.h"
#include "data/textfile.h"

#include <QString>

#include <cstring>
#include <exception>
#include <string>

// Empty when ParallelFloor and ReadDataTable give bit for bit the same columns for the file at
// path, else what differs.
inline std::string FloorDiffersFromLoader(const std::string& path)
{
    try {
        const TFloorTable floor = ParallelFloor(path);
        TTextFile file;
        file.Open(QString::fromStdString(path));
        const TTableRead read = ReadDataTable(file);
        if (read.Error)
            std::rethrow_exception(read.Error);
        const auto& columns = read.Table->Columns;
        if (columns.size() != floor.Columns.size())
            return std::to_string(columns.size()) + " columns loaded, " + std::to_string(floor.Columns.size()) +
                   " in the floor";
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (columns[c]->size() != floor.Rows)
                return "column " + std::to_string(c) + ": " + std::to_string(columns[c]->size()) +
                       " values loaded, " + std::to_string(floor.Rows) + " in the floor";
            for (std::size_t r = 0; r < floor.Rows; ++r)
                if (std::memcmp(&(*columns[c])[r], &floor.Columns[c][r], sizeof(double)) != 0)
                    return "column " + std::to_string(c) + " row " + std::to_string(r) + " differs";
        }
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}
