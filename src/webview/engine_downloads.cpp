#include "webview/engine_downloads.h"

#include "actions/download_saver.h"
#include "actions/text_rules.h"
#include "platform/failure.h"
#include "platform/file_system.h"
#include "platform/free_name_move.h"
#include "platform/profile_folder.h"

#include <QDir>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLocale>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

namespace kelvra {

namespace {

// The engine writes into "<target>.download" and renames it to the target when done.
QStringList temporaryFilesOf(const QString &temporaryPath)
{
    return {temporaryPath, temporaryPath + QStringLiteral(".download")};
}

// Runs on the thread pool; nobody waits for it.
void removeTemporaryFiles(const QString &temporaryPath)
{
    [[maybe_unused]] const QFuture<void> removal = QtConcurrent::run([temporaryPath] {
        for (const QString &path : temporaryFilesOf(temporaryPath))
            removeFileIfPresent(path);
    });
}

} // namespace

EngineDownloads::EngineDownloads(SaveContext context, QObject *parent)
    : QObject(parent), context_(std::move(context))
{
}

EngineDownloads::~EngineDownloads()
{
    // Nothing half-written may stay behind when the view goes while a download runs.
    for (const Download &download : std::as_const(active_)) {
        if (download.request)
            download.request->cancel();
        removeTemporaryFiles(download.temporaryPath);
    }
}

void EngineDownloads::watch(QWebEngineProfile *profile)
{
    connect(profile, &QWebEngineProfile::downloadRequested, this, &EngineDownloads::onRequested);
}

void EngineDownloads::onRequested(QWebEngineDownloadRequest *request)
{
    // The engine cancels a request that is not accepted before this handler returns, so every
    // decision is made here; the engine creates the folder itself right after.
    QString folder;
    try {
        folder = QDir(profileFolder(*context_.environment)).filePath(QStringLiteral("Downloads"));
    } catch (const Failure &failure) {
        Q_EMIT failed(failure.message());
        return;
    }
    if (request->isSavePageDownload())
        request->setSavePageFormat(QWebEngineDownloadRequest::MimeHtmlSaveFormat);

    QString proposed = request->suggestedFileName();
    if (proposed.isEmpty())
        proposed = request->downloadFileName();
    const QString temporaryName = temporaryDownloadName();

    Download download;
    download.request = request;
    download.folder = folder;
    download.temporaryPath = QDir(folder).filePath(temporaryName);
    download.safeName = safeFileName(proposed);

    request->setDownloadDirectory(folder);
    request->setDownloadFileName(temporaryName);
    request->accept();

    const quint32 id = request->id();
    active_.insert(id, download);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, [this, id] { onStateChanged(id); });
    const auto onBytes = [this, id] {
        const auto entry = active_.find(id);
        if (entry == active_.end() || !entry->request)
            return;
        entry->received = entry->request->receivedBytes();
        entry->total = entry->request->totalBytes();
        Q_EMIT progressChanged();
    };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, onBytes);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, onBytes);
    connect(request, &QObject::destroyed, this, [this, id] {
        // The profile went away with the download still running: it is dropped quietly.
        const auto entry = active_.find(id);
        if (entry == active_.end())
            return;
        const QString temporaryPath = entry->temporaryPath;
        active_.erase(entry);
        removeTemporaryFiles(temporaryPath);
        Q_EMIT progressChanged();
    });
    Q_EMIT progressChanged();
    // A request may arrive already finished (an empty body, say).
    onStateChanged(id);
}

void EngineDownloads::onStateChanged(quint32 id)
{
    const auto entry = active_.find(id);
    if (entry == active_.end() || !entry->request)
        return;
    QWebEngineDownloadRequest *request = entry->request;
    switch (request->state()) {
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // An interrupted download keeps its part file for a resume that never comes: cancel it,
        // which ends it as cancelled with this reason.
        entry->interruption = request->interruptReasonString();
        request->cancel();
        return;
    case QWebEngineDownloadRequest::DownloadCompleted: {
        Download download = *entry;
        download.received = request->receivedBytes();
        download.total = request->totalBytes();
        active_.erase(entry);
        // A finished request is ours to free; left to the profile it outlives the profile's own data.
        request->deleteLater();
        settle(std::move(download), true);
        return;
    }
    case QWebEngineDownloadRequest::DownloadCancelled: {
        Download download = *entry;
        active_.erase(entry);
        request->deleteLater();
        settle(std::move(download), false);
        return;
    }
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        return;
    }
}

namespace {

struct DownloadEnd {
    QString path;
    QString failure;
};

} // namespace

void EngineDownloads::settle(const Download &download, bool completed)
{
    Q_EMIT progressChanged();
    const QString temporaryPath = download.temporaryPath;
    const QString folder = download.folder;
    const QString safeName = download.safeName;
    const qint64 stamp = context_.clock->nowMsecsSinceEpoch();
    const bool whole = download.total <= 0 || download.received == download.total;
    const QString interruption = download.interruption;
    const qint64 received = download.received;
    const qint64 total = download.total;

    auto work = [=]() -> DownloadEnd {
        DownloadEnd outcome;
        if (completed && whole) {
            try {
                outcome.path = moveToFreeName(temporaryPath, folder, [&](int attempt) {
                    return attempt == 0 ? safeName : stampedFileName(safeName, stamp, attempt);
                });
                return outcome;
            } catch (const Failure &error) {
                outcome.failure = error.message();
            }
        } else if (completed) {
            // The engine counts a response cut short without validators as complete.
            outcome.failure = QStringLiteral("The download of %1 ended before all of its data arrived (%2 of %3 bytes).")
                                  .arg(safeName)
                                  .arg(received)
                                  .arg(total);
        } else if (!interruption.isEmpty()) {
            outcome.failure = QStringLiteral("The download of %1 was interrupted: %2").arg(safeName, interruption);
        } else {
            // Nobody here cancels a download: the engine did, because it could not make the folder.
            try {
                createFolderPath(folder);
                outcome.failure = QStringLiteral("The download of %1 was cancelled.").arg(safeName);
            } catch (const Failure &error) {
                outcome.failure = error.message();
            }
        }
        for (const QString &path : temporaryFilesOf(temporaryPath))
            removeFileIfPresent(path);
        return outcome;
    };
    // The file work runs on the thread pool; a watcher owned here brings its end back, and goes
    // (taking the report with it) if this object goes first.
    auto *watcher = new QFutureWatcher<DownloadEnd>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        const DownloadEnd end = watcher->result();
        watcher->deleteLater();
        if (end.path.isEmpty())
            Q_EMIT failed(end.failure);
        else
            Q_EMIT saved(QDir::toNativeSeparators(end.path));
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

QString EngineDownloads::progressText() const
{
    if (active_.isEmpty())
        return QString();
    qint64 received = 0;
    qint64 total = 0;
    bool totalKnown = true;
    for (const Download &download : active_) {
        received += download.received;
        if (download.total > 0)
            total += download.total;
        else
            totalKnown = false;
    }
    const QString what = active_.size() == 1 ? active_.cbegin()->safeName
                                             : QStringLiteral("%1 files").arg(active_.size());
    const QString amount = totalKnown && total > 0
                               ? QStringLiteral("%1 %").arg(qMin<qint64>(100, received * 100 / total))
                               : QLocale::system().formattedDataSize(received);
    return QStringLiteral("Downloading %1: %2").arg(what, amount);
}

} // namespace kelvra
