#include "export/svgfiles.h"

#include "data/errors.h"
#include "tasks/taskpool.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace svg {

namespace {

// The target written directly, as the one-by-one export does.
TPanelResult WriteDirect(const TPanelFile& panel)
{
    TPanelResult result;
    QFile file(panel.fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.outcome = TPanelOutcome::NotCreated;
        return result;
    }
    try {
        TLineOut out(file);
        WriteChartDocument(panel.document, out);
        out.Finish();
        result.outcome = TPanelOutcome::Written;
    } catch (const std::exception& e) {  // EInOutError, or memory running out
        result.outcome = TPanelOutcome::Failed;
        result.error = e.what();
    }
    return result;
}

// Writes the document into a new spool file beside the target; its name, or empty when the
// spool could not be written whole (nothing is left behind then).
QString WriteSpool(const TPanelFile& panel)
{
    const QString folder = QFileInfo(panel.fileName).absolutePath();
    QFile file;
    // A name nobody else uses; NewOnly never opens an existing file, and a plain create gives
    // the file the permissions a directly written target would get.
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        file.setFileName(folder + QStringLiteral("/.zintra-") +
                         QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".svg.part"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.error() != QFileDevice::OpenError)
            break;
    }
    if (!file.isOpen())
        return {};
    try {
        TLineOut out(file);
        WriteChartDocument(panel.document, out);
        out.Finish();
        return file.fileName();
    } catch (const std::exception&) {
        file.close();
        file.remove();
        return {};
    }
}

// The spool made the target, as the one-by-one export would have made it.
TPanelResult Settle(const TPanelFile& panel, const QString& spool)
{
    TPanelResult result;
    const QFileInfo target(panel.fileName);
    if (!target.exists() && !target.isSymLink() && QFile::rename(spool, panel.fileName)) {
        result.outcome = TPanelOutcome::Written;
        return result;
    }
    QFile in(spool);
    if (!in.open(QIODevice::ReadOnly)) {
        QFile::remove(spool);
        return WriteDirect(panel);
    }
    QFile out(panel.fileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        in.close();
        QFile::remove(spool);
        result.outcome = TPanelOutcome::NotCreated;
        return result;
    }
    std::vector<char> block(TLineOut::kBlockSize);
    result.outcome = TPanelOutcome::Written;
    for (;;) {
        const qint64 got = in.read(block.data(), static_cast<qint64>(block.size()));
        if (got < 0) {  // the spool cannot be read back: write the document itself
            in.close();
            out.close();
            QFile::remove(spool);
            return WriteDirect(panel);
        }
        if (got == 0)
            break;
        if (out.write(block.data(), got) != got) {
            result.outcome = TPanelOutcome::Failed;
            break;
        }
    }
    if (result.outcome == TPanelOutcome::Written && !out.flush())
        result.outcome = TPanelOutcome::Failed;
    if (result.outcome == TPanelOutcome::Failed)
        result.error = WriteErrorMessage(out.fileName(), out.errorString());
    out.close();
    if (result.outcome == TPanelOutcome::Written && out.error() != QFileDevice::NoError) {
        result.outcome = TPanelOutcome::Failed;
        result.error = WriteErrorMessage(out.fileName(), out.errorString());
    }
    in.close();
    QFile::remove(spool);
    return result;
}

}  // namespace

std::vector<TPanelResult> WritePanelFiles(const std::vector<TPanelFile>& files, int threads)
{
    const size_t n = files.size();
    std::vector<TPanelResult> results(n);
    if (threads <= 0)
        threads = Tasks::Concurrency();
    threads = std::min(threads, static_cast<int>(n));
    if (threads <= 1) {
        for (size_t i = 0; i < n; ++i) {
            results[i] = WriteDirect(files[i]);
            if (results[i].outcome == TPanelOutcome::Failed)
                break;
        }
        return results;
    }

    // Tasks take the panels in order; the calling thread settles each as soon as it is done.
    std::vector<QString> spools(n);
    std::vector<char> done(n, 0);
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<bool> stop{false};
    // The spools are written on the task pool, by a job of its own, while this thread settles.
    Tasks::TTask spooling = Tasks::Start([&] {
        Tasks::ParallelFor(static_cast<int>(n), [&](int k) {
            const auto i = static_cast<size_t>(k);
            QString spool;
            try {
                if (!stop.load())
                    spool = WriteSpool(files[i]);
            } catch (...) {
                spool.clear();  // no spool: the panel is written directly when its turn comes
            }
            const std::lock_guard<std::mutex> lock(mutex);
            spools[i] = std::move(spool);
            done[i] = 1;
            finished.notify_all();
        });
    });

    size_t i = 0;
    for (; i < n; ++i) {
        QString spool;
        {
            std::unique_lock<std::mutex> lock(mutex);
            finished.wait(lock, [&] { return done[i] != 0; });
            spool = spools[i];
        }
        results[i] = spool.isEmpty() ? WriteDirect(files[i]) : Settle(files[i], spool);
        if (results[i].outcome == TPanelOutcome::Failed) {
            stop = true;
            break;
        }
    }
    spooling.Wait();
    for (size_t j = i + 1; j < n; ++j) {
        if (!spools[j].isEmpty())
            QFile::remove(spools[j]);
    }
    return results;
}

}  // namespace svg
