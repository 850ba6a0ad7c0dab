/*
 * Both catching routes end in the same box: the text of what() read as UTF-8, or a fixed text for
 * a thrown type not derived from std::exception. After a caught error notify() returns false,
 * which tells Qt the event was not handled.
 */
#include "app/application.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    return false;
}

void TApplication::ReportErrors(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

void TApplication::ShowError(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), message);
}
