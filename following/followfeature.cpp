#include "following/followfeature.h"

#include "data/table.h"
#include "follow/growingtable.h"
#include "panels/panelmodel.h"
#include "tasks/taskpool.h"

#include <QAction>
#include <QTimer>

struct TFollowFeature::TStarting {
    std::shared_ptr<const TDataTable> Shown;  // the table it starts from
    Tasks::TTask Job;
    std::unique_ptr<TGrowingTable> Growing;  // set by the job
};

TFollowFeature::TFollowFeature(TPanelModel& panels, TFollowHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &TFollowFeature::Poll);
    connect(m_host.Option, &QAction::toggled, this, [this](bool on) {
        if (!on)
            Forget();
    });
    // A new load (a command, or the live reload's): the next growth starts from its table.
    connect(&panels, &TPanelModel::Changed, this, [this](TPanelChange change) {
        if (change == TPanelChange::Load)
            Forget();
    });
}

TFollowFeature::~TFollowFeature() = default;

bool TFollowFeature::On() const
{
    return m_host.Option->isChecked();
}

bool TFollowFeature::Claim()
{
    if (!On() || m_reloading)
        return false;
    const QString fileName = m_host.FileName();
    if (fileName.isEmpty())
        return false;
    if (m_fileName != fileName)
        Forget();
    if (!m_growing && !m_starting) {
        const std::shared_ptr<const TDataTable> table = m_host.FileTable();
        if (!table || table->Columns.empty())
            return false;  // nothing shown to grow: the live reload loads it
        // The growing table reads the file once from its start: on a worker, so a big file never
        // holds up the window; the polls take it over once it is ready.
        auto starting = std::make_shared<TStarting>();
        starting->Shown = table;
        starting->Job = Tasks::Start([starting = std::weak_ptr<TStarting>(starting), fileName, table,
                                      plot = m_host.PlotFor(fileName)] {
            auto growing = std::make_unique<TGrowingTable>(fileName, table, plot);
            if (const auto slot = starting.lock())
                slot->Growing = std::move(growing);
        });
        m_starting = std::move(starting);
        m_fileName = fileName;
    }
    if (!m_timer->isActive()) {
        m_sinceGrowth.start();
        m_timer->start();
    }
    return true;
}

void TFollowFeature::Poll()
{
    if (m_starting) {
        if (!m_starting->Job.Done() || m_host.Busy())
            return;  // the next tick
        const std::shared_ptr<const TDataTable> shown = m_starting->Shown;
        m_growing = std::move(m_starting->Growing);
        m_starting.reset();
        if (!m_growing) {
            Stop();
            return;
        }
        // It read the file as it is now, which may hold rows written since the load.
        const std::shared_ptr<const TDataTable> now = m_growing->Table();
        if (now != shown) {
            if (now && !now->Columns.empty() && now->Columns[0]->size() > shown->Columns[0]->size())
                Grown();
            else
                HandToReload();  // shorter or other than what is shown
        }
        return;
    }
    if (!m_growing) {
        Stop();
        return;
    }
    if (m_host.Busy())
        return;  // the next tick
    switch (m_growing->Poll()) {
    case TGrowingTable::TPoll::Grew:
        Grown();
        return;
    case TGrowingTable::TPoll::Reload:
        HandToReload();
        return;
    case TGrowingTable::TPoll::Unchanged:
        if (m_growing->Complete() || m_sinceGrowth.elapsed() >= m_quietMs)
            Stop();
        return;
    }
}

void TFollowFeature::Grown()
{
    if (!m_host.ShowGrown(m_growing->Table())) {
        HandToReload();
        return;
    }
    m_sinceGrowth.start();
    const bool complete = m_growing->Complete();
    SetFollowing(!complete);
    if (complete)
        m_timer->stop();
}

void TFollowFeature::HandToReload()
{
    Forget();
    m_reloading = true;
    m_host.Reload();
}

void TFollowFeature::Forget()
{
    Stop();
    m_growing.reset();
    m_starting.reset();  // a start under way ends unseen
    m_reloading = false;
}

void TFollowFeature::Stop()
{
    m_timer->stop();
    SetFollowing(false);
}

void TFollowFeature::SetFollowing(bool following)
{
    if (m_following == following)
        return;
    m_following = following;
    if (m_host.CaptionChanged)
        m_host.CaptionChanged();
}
