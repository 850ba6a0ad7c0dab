#pragma once
// Help|Keys and mouse: a window that lists every key, gesture and option of the viewer from the
// one table in app/keyslist.cpp. Not modal; choosing the item again brings the same window up.

#include <QDialog>

class QTableWidget;
class TForm1;

class TKeysWindow : public QDialog {
    Q_OBJECT
public:
    explicit TKeysWindow(QWidget* parent);
    QTableWidget* Table() const { return m_table; }

private:
    QTableWidget* m_table{};
};

// Adds Help|Keys and mouse to the window; the window is made on first use.
class TKeysCommand : public QObject {
    Q_OBJECT
public:
    explicit TKeysCommand(TForm1& form);
    TKeysWindow* Window() const { return m_window; }
    void Show();

private:
    TForm1& m_form;
    TKeysWindow* m_window{};
};
