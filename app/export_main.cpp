// zintra-export: the batch command (app/batch.h). Runs offscreen, so it needs no display.
#include "app/batch.h"
#include "app/plot.h"

#include <QApplication>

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

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A plain application object: an error box would wait for a click nobody can give.
    QApplication app(argc, argv);
    QByteArray out;
    QByteArray err;
    std::unique_ptr<TForm1> form;
    const int code = RunBatch(arguments, out, err, &form);
    Write(stdout, out);
    Write(stderr, err);
    // Every output file is closed and both streams are flushed: the process ends here. Taking
    // the window apart first would free each column page by page and let its file dialogs
    // rewrite their history file, for nothing; the kernel takes the memory back at once.
    std::_Exit(code);
}
