#pragma once
// What the window offers for files of other simulators: the File option "Names from
// blank-separated headers", and the choice of a raw file's plot when the file shown is loaded
// again with Shift held (otherwise its last plot is shown).

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMainWindow;

class TFormatsFeature : public QObject {
    Q_OBJECT
public:
    // headerNames: the File menu's option, made by the window (remembered, off by default);
    // setHeaderNames: sets the window's read option. window: the dialogs' parent, with the
    // reload action.
    TFormatsFeature(QMainWindow& window, QAction* headerNames, std::function<void(bool)> setHeaderNames);

    QAction* HeaderNamesAction() const { return m_headerNames; }

    // Before File|Load reads fileName. With Shift held and the file already shown, a raw file
    // of several plots offers them in a list; false when the user cancels it (nothing is loaded
    // then). Any other File|Load shows the last plot again.
    bool ChoosePlotBeforeMenuLoad(const QString& fileName, const QString& shownFile, bool shift);
    // The plot to read of fileName: the one chosen for it, else -1 (the last).
    int PlotFor(const QString& fileName) const;
    // Shows plot (0 the first, -1 the last) of fileName from its next load on.
    void ChoosePlot(const QString& fileName, int plot);

private:
    void HeaderNamesToggled(bool on);

    QMainWindow& m_window;
    std::function<void(bool)> m_setHeaderNames;
    QAction* m_headerNames;
    QString m_plotFile;  // the file a plot was chosen for (as its canonical path)
    int m_plot = -1;
};
