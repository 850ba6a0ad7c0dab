#pragma once
// What the window offers for files of other simulators: the File option "Names from
// blank-separated headers", and the choice of a raw file's plot when the same file is loaded
// again with Shift held.

#include <QObject>

class QAction;
class TForm1;

class TFormatsFeature : public QObject {
    Q_OBJECT
public:
    // headerNames: the File menu's option, made by the window (remembered, off by default).
    TFormatsFeature(TForm1& form, QAction* headerNames);

    QAction* HeaderNamesAction() const { return m_headerNames; }

private:
    void HeaderNamesToggled(bool on);

    TForm1& m_form;
    QAction* m_headerNames;
};
