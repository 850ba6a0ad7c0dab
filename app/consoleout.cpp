#include "app/consoleout.h"

#include <cstdio>

void WriteLineToStdOut(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // A closed or missing standard output makes fwrite fail; the line is then dropped.
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) == static_cast<size_t>(bytes.size()))
        std::fflush(stdout);
}
