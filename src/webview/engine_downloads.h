#pragma once

#include "actions/save_context.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QWebEngineDownloadRequest;
class QWebEngineProfile;

namespace kelvra {

// Saves the downloads that the web engine starts by itself (a server's attachment response, a
// download link to a web address) into the Downloads folder of the user's profile, under the
// same never-overwriting names as the page-built downloads. The engine writes each file under a
// temporary name in that folder; only a complete file is moved to its final name, and whatever
// fails or is interrupted is removed.
class EngineDownloads : public QObject {
    Q_OBJECT

public:
    explicit EngineDownloads(SaveContext context, QObject *parent = nullptr);
    // Cancels downloads still under way and removes their temporary files.
    ~EngineDownloads() override;

    // Takes over the profile's download requests; they must be accepted in the handler itself.
    void watch(QWebEngineProfile *profile);

    // One line on the downloads under way, e.g. "Downloading report.csv: 42 %"; empty when none.
    QString progressText() const;
    int activeCount() const { return static_cast<int>(active_.size()); }

Q_SIGNALS:
    void progressChanged();
    // The native path of a file now in the Downloads folder.
    void saved(const QString &path);
    // Why a download was not saved.
    void failed(const QString &reason);

private:
    struct Download {
        QPointer<QWebEngineDownloadRequest> request;
        QString folder;
        QString temporaryPath;
        QString safeName;
        QString interruption;
        qint64 received = 0;
        qint64 total = -1;
    };

    void onRequested(QWebEngineDownloadRequest *request);
    void onStateChanged(quint32 id);
    void settle(const Download &download, bool completed);

    SaveContext context_;
    QHash<quint32, Download> active_;
};

} // namespace kelvra
