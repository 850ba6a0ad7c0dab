#include "following/followfeature.h"

#include "data/table.h"
#include "follow/growingtable.h"
#include "panels/panelmodel.h"

#include <QAction>
#include <QTimer>

TFollowFeature::TFollowFeature(TPanelModel& panels, TFollowHost host, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_timer(new QTimer(this))
{
    m_timer->setInterval(kPollMs);
    connect(m_timer, &QTimer::timeout, this, &TFollowFeature::Poll);
    connect(m_host.Option, &QAction::toggled, this, [this](bool on) {
        if (!on) {
            Stop();
            m_growing.reset();
            m_reloading = false;
        }
    });
    // A new load (a command, or the live reload's): the next growth starts from its table.
    connect(&panels, &TPanelModel::Changed, this, [this](TPanelChange change) {
        if (change != TPanelChange::Load)
            return;
        Stop();
        m_growing.reset();
        m_reloading = false;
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
    if (!m_growing || m_fileName != fileName) {
        const std::shared_ptr<const TDataTable> table = m_host.FileTable();
        if (!table || table->Columns.empty())
            return false;  // nothing shown to grow: the live reload loads it
        m_growing = std::make_unique<TGrowingTable>(fileName, table, m_host.PlotFor(fileName));
        m_fileName = fileName;
        m_sinceGrowth.start();
        // It starts from the file as it is now, which may hold rows written since the load.
        const std::shared_ptr<const TDataTable> now = m_growing->Table();
        if (now && now != table && !now->Columns.empty() && now->Columns[0]->size() > table->Columns[0]->size())
            Grown();
        if (!m_growing)
            return true;  // handed to the live reload
    }
    if (!m_timer->isActive()) {
        m_sinceGrowth.start();
        m_timer->start();
    }
    return true;
}

void TFollowFeature::Poll()
{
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
    Stop();
    m_growing.reset();
    m_reloading = true;
    m_host.Reload();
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
