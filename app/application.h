#pragma once
// The application object. An error that escapes an event handler ends up here: its message is
// shown in a modal error box and the program goes on.

#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    static void ShowError(const QString& message);
};
