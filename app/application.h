#pragma once
// The application object. An error that escapes an event handler ends up here: its message is
// shown in a modal error box and the program goes on.

#include <QApplication>

#include <functional>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    static void ShowError(const QString& message);
    // Runs a command's body and shows what it throws in the same error box, with the same text.
    // Menu commands run inside QAction and QMenu code, which is not built to be unwound, so
    // their errors stop here rather than in notify().
    static void ReportErrors(const std::function<void()>& body);
};
