#pragma once
// View|Follow growing file: while the shown file grows (a simulation still writing it), only
// the appended bytes are read (follow/growingtable.h) and the grown table is handed to the
// window, which points the series at the longer columns without rebuilding the panels. A file
// that shrinks or whose earlier bytes change goes back to the live reload; a file that stops
// growing ends following quietly until it grows again.
//
// The window's watcher reports changes of the shown file; the feature claims those it follows,
// so the live reload does not load the whole file again as it grows.

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QTimer;
class TGrowingTable;
class TPanelModel;
struct TDataTable;

struct TFollowHost {
    QAction* Option = nullptr;                                  // View|Follow growing file, checkable
    std::function<QString()> FileName;                          // the file shown; empty when none
    std::function<std::shared_ptr<const TDataTable>()> FileTable;  // its own columns, without computed ones
    std::function<int(const QString&)> PlotFor;                 // a raw file's plot shown (-1: the last)
    std::function<bool()> Busy;                                 // a dialog, a drag or a load: wait a tick
    // The grown table (old rows first); false when it no longer fits what is shown.
    std::function<bool(std::shared_ptr<const TDataTable>)> ShowGrown;
    std::function<void()> Reload;          // load anew, as the live reload does
    std::function<void()> CaptionChanged;  // Following() changed
};

class TFollowFeature : public QObject {
    Q_OBJECT
public:
    // Polls this often while the file grows.
    static constexpr int kPollMs = 100;
    // A file that has not grown for this long is no longer followed until it grows again.
    static constexpr int kQuietMs = 3000;
    void SetQuietTime(int ms) { m_quietMs = ms; }  // tests wait less

    TFollowFeature(TPanelModel& panels, TFollowHost host, QObject* parent);
    ~TFollowFeature() override;

    bool On() const;
    // The shown file grew a moment ago and is being followed.
    bool Following() const { return m_following; }
    // The window's watcher saw the shown file change: true when following takes the change
    // (the live reload then leaves it alone), false when the live reload should.
    bool Claim();
    // Reads what was appended since the last poll and shows it; the timer calls it.
    void Poll();

private:
    void Grown();         // shows the growing table's new rows
    void HandToReload();  // the file must be loaded anew
    void Forget();        // the next change starts from the table shown then
    void Stop();          // ends following quietly
    void SetFollowing(bool following);

    TFollowHost m_host;
    QTimer* m_timer;
    std::unique_ptr<TGrowingTable> m_growing;
    struct TStarting;  // a growing table being made on a worker
    std::shared_ptr<TStarting> m_starting;
    QString m_fileName;          // the file m_growing reads
    bool m_reloading{false};     // handed to the live reload; until its load shows, it is the reload's
    bool m_following{false};
    int m_quietMs{kQuietMs};
    QElapsedTimer m_sinceGrowth;
};
