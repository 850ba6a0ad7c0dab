#pragma once
// zintra-export run in this process, as the tests of its options need it: the exit code and what
// it wrote to standard output and standard error.
#include "app/batch.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <gtest/gtest.h>

struct BatchRun {
    int code;
    QByteArray out;
    QByteArray err;
};

inline BatchRun RunExport(const QStringList& arguments)
{
    BatchRun run{};
    run.code = RunBatch(arguments, run.out, run.err);
    return run;
}

// The first line of the output, which must be one JSON object (the summary or the measurements).
inline QJsonObject FirstJsonLine(const BatchRun& run)
{
    const QByteArray line = run.out.left(run.out.indexOf('\n'));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << " in " << line.constData();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}
