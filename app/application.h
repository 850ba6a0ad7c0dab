#pragma once
// The application object. An error that escapes an event handler ends up here: its message is
// shown in a modal error box and the program goes on.

#include <QApplication>

#include <exception>
#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // details, when not empty, is the box's Show Details text.
    static void ShowError(const QString& message, const QString& details = {});
    // The box for an error: its message, and the file and line it carries as the details.
    static void ShowError(const std::exception& error);
    // Runs a command's body and shows what it throws in the same error box, with the same text.
    // Menu commands run inside QAction and QMenu code, which is not built to be unwound, so
    // their errors stop here rather than in notify().
    static void ReportErrors(const std::function<void()>& body);
};
