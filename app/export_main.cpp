// zintra-export: the batch command (app/batch.h). Runs offscreen, so it needs no display.
#include "app/batch.h"
#include "app/plot.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Write(std::FILE* stream, const QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
        std::fflush(stream);
    }
}

// This program's file, before the application object that knows it is made: as it was
// started, else as the search path finds it; empty when neither says.
QString Self(const char* argv0)
{
    const QString name = argv0 ? QString::fromLocal8Bit(argv0) : QString();
    if (name.isEmpty())
        return {};
    if (name.contains(u'/'))
        return QFileInfo(name).absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The processes that share the files of --out start before this one's own start-up, which
    // is as long as theirs: it would otherwise come first and the machine wait meanwhile.
    const TBatchChildrenPtr children = StartBatchFiles(arguments, Self(argc > 0 ? argv[0] : nullptr));
    // A plain application object: an error box would wait for a click nobody can give.
    QApplication app(argc, argv);
    QByteArray out;
    QByteArray err;
    std::unique_ptr<TForm1> form;
    const int code = RunBatch(arguments, out, err, &form, children.get());
    Write(stdout, out);
    Write(stderr, err);
    // Every output file is closed and both streams are flushed: the process ends here. Taking
    // the window apart first would free each column page by page and let its file dialogs
    // rewrite their history file, for nothing; the kernel takes the memory back at once.
    std::_Exit(code);
}
