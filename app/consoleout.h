#pragma once

#include <QString>

// Writes one line to the process's standard output. A process without one drops the line.
void WriteLineToStdOut(const QString& line);
