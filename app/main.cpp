#include "app/application.h"
#include "app/e2eprobe.h"
#include "app/plot.h"

#include <exception>

int main(int argc, char** argv)
{
    // Taken before the application object, which removes the toolkit's own options from argv.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    TApplication app(argc, argv);
    TForm1 form;
    // The start-up load ends after the window has appeared; an error of its data ends the viewer.
    QObject::connect(&form, &TForm1::StartupLoadFailed, &app, [] { QCoreApplication::exit(1); });
    form.RestoreOptions();
    try {
        form.FormCreate(arguments);
    } catch (const std::exception& e) {
        TApplication::ShowError(QString::fromUtf8(e.what()));
        return 1;
    }
    form.FormResize();
    InstallE2EProbe(form);
    form.show();
    return app.exec();
}
