#include "export/svgfiles.h"

#include "data/errors.h"
#include "tasks/taskpool.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace svg {

namespace {

// Where fileName's document goes: a symbolic link is followed to the file it names, so the
// link stays a link (a dangling one names the file to create).
QString ResolvedTarget(const QString& fileName)
{
    QFileInfo info(fileName);
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.filePath();
}

enum class TTarget {
    Replace,  // a regular file, or none yet: a complete document is renamed over it
    Device,   // a character device (/dev/null, a link to /dev/full): written directly
    Refuse,   // a named pipe would hold the export until a reader came; a folder cannot be a file
};

TTarget TargetKind(const QString& target)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(target).constData(), &status) != 0)
        return TTarget::Replace;  // none yet; creating the file says whether it can be
    if (S_ISREG(status.st_mode))
        return TTarget::Replace;
    return S_ISCHR(status.st_mode) ? TTarget::Device : TTarget::Refuse;
#else
    const QFileInfo info(target);
    return !info.exists() || info.isFile() ? TTarget::Replace : TTarget::Refuse;
#endif
}

TPanelResult NotCreated(const QString& reason)
{
    return {TPanelOutcome::NotCreated, reason.toStdString()};
}

// A new spool file beside target, open for writing; false when none can be created there.
bool OpenSpool(const QString& target, QFile& file)
{
    const QString folder = QFileInfo(target).absolutePath();
    // A name nobody else uses; NewOnly never opens an existing file, and a plain create gives
    // the file the permissions a directly written target would get.
    for (int attempt = 0; attempt < 8 && !file.isOpen(); ++attempt) {
        file.setFileName(folder + QStringLiteral("/.zintra-") +
                         QString::number(QRandomGenerator::global()->generate64(), 36) + QStringLiteral(".svg.part"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.error() != QFileDevice::OpenError)
            break;
    }
    return file.isOpen();
}

// The document written into the file itself, as into a device: nothing can be renamed over it.
TPanelResult WriteInto(const QString& fileName, const std::function<void(TLineOut&)>& write)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return NotCreated(file.errorString());
    try {
        TLineOut out(file);
        write(out);
        out.Finish();
    } catch (const std::exception& e) {  // EInOutError, or memory running out
        return {TPanelOutcome::Failed, e.what()};
    }
    return {TPanelOutcome::Written, {}};
}

// The document into a spool beside target; its name, or empty when it could not be written
// whole (nothing is left behind then, and why is in result).
QString WriteSpool(const QString& fileName, const QString& target, const std::function<void(TLineOut&)>& write,
                   TPanelResult& result)
{
    QFile file;
    if (!OpenSpool(target, file)) {
        result = NotCreated(file.errorString());
        return {};
    }
    try {
        TLineOut out(file);
        write(out);
        out.Finish();
        return file.fileName();
    } catch (const std::exception& e) {
        // The error names the file asked for, not the spool.
        result = {TPanelOutcome::Failed,
                  QString::fromUtf8(e.what()).replace(file.fileName(), fileName).toStdString()};
        file.close();
        file.remove();
        return {};
    }
}

// A complete spool made the target by one rename: the target is whole or as it was. An
// existing file keeps its permissions (its hard links are not kept: the name gets a new file).
TPanelResult Commit(const QString& fileName, const QString& target, const QString& spool)
{
    if (const QFileInfo existing(target); existing.exists())
        QFile::setPermissions(spool, existing.permissions());
    if (std::rename(QFile::encodeName(spool).constData(), QFile::encodeName(target).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(spool);
        return {TPanelOutcome::Failed, WriteErrorMessage(fileName, reason)};
    }
    return {TPanelOutcome::Written, {}};
}

TPanelResult WriteDirect(const TPanelFile& panel)
{
    return WritePanelFile(panel.fileName, [&panel](TLineOut& out) { WriteChartDocument(panel.document, out); });
}

// A spool written by a task made the target at the panel's turn. The target is looked at
// again: it may have become something else while the spool was written.
TPanelResult Settle(const TPanelFile& panel, const QString& spool)
{
    const QString target = ResolvedTarget(panel.fileName);
    if (TargetKind(target) != TTarget::Replace) {
        QFile::remove(spool);
        return WriteDirect(panel);
    }
    return Commit(panel.fileName, target, spool);
}

// A task's spool for panel, or empty: the panel is then written directly at its turn, which
// also reports why it could not be.
QString WriteTaskSpool(const TPanelFile& panel)
{
    const QString target = ResolvedTarget(panel.fileName);
    if (TargetKind(target) != TTarget::Replace)
        return {};
    TPanelResult ignored;
    return WriteSpool(panel.fileName, target, [&panel](TLineOut& out) { WriteChartDocument(panel.document, out); },
                      ignored);
}

}  // namespace

TPanelResult WritePanelFile(const QString& fileName, const std::function<void(TLineOut&)>& write)
{
    const QString target = ResolvedTarget(fileName);
    switch (TargetKind(target)) {
    case TTarget::Refuse:
        return NotCreated(QStringLiteral("it is not a regular file"));
    case TTarget::Device:
        return WriteInto(fileName, write);
    case TTarget::Replace:
        break;
    }
    TPanelResult result;
    const QString spool = WriteSpool(fileName, target, write, result);
    return spool.isEmpty() ? result : Commit(fileName, target, spool);
}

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
                    spool = WriteTaskSpool(files[i]);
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
