#pragma once
// Small comma-separated files written by tests: a header of quoted names after "time", then
// one row per r with every digit, so that the values read back exactly.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// time = r / 10 and value(r, k) for vector k, rows 0 .. rows - 1.
template <class F>
QByteArray CsvOf(const QStringList& names, int rows, F value)
{
    QByteArray text = "time";
    for (const QString& n : names)
        text += ",\"" + n.toUtf8() + "\"";
    text += "\n";
    for (int r = 0; r < rows; ++r) {
        text += QByteArray::number(r * 0.1, 'g', 17);
        for (int k = 0; k < names.size(); ++k)
            text += "," + QByteArray::number(value(r, k), 'g', 17);
        text += "\n";
    }
    return text;
}

// Over the file in place (the same file, its contents replaced), as a simulator writing again.
inline void WriteInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}
