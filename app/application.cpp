/*
 * Turns exceptions into modal error boxes at two boundaries: Qt's event delivery and command
 * bodies run directly. Both end in ShowError, whose exception overload gathers the place of the
 * error and passes plain text to the other.
 */
#include "app/application.h"

#include "data/errors.h"

#include <QMessageBox>

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
    // Reached only after a catch: the failed event counts as not handled.
    return false;
}

// Nothing is returned or rethrown, so the caller cannot tell a failed body from a finished one.
void TApplication::ReportErrors(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ShowError(e);
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

void TApplication::ShowError(const QString& message, const QString& details)
{
    if (details.isEmpty()) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Error"), message);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok, QApplication::activeWindow());
    box.setDetailedText(details);
    box.exec();
}

void TApplication::ShowError(const std::exception& error)
{
    QString details;
    if (const std::optional<TErrorPlace> place = ErrorPlaceOf(error)) {
        details = QStringLiteral("File: ") + place->File;
        if (place->Line > 0)
            details += QStringLiteral("\nLine: %1").arg(place->Line);
    }
    ShowError(QString::fromUtf8(error.what()), details);
}
