/*
 * Turns a download message into a file in the profile's Downloads folder. decodeDownloadBytes and
 * stampedFileName are the pure steps. saveWindowsDownload creates the folder, decodes the content
 * and writes the file on worker threads through runOffThread, awaiting each step in turn, and
 * gives writeFileUnderFreeName a function that maps each attempt number to a candidate name.
 */
#include "actions/download_saver.h"

#include "actions/content_coding.h"
#include "actions/text_rules.h"
#include "bridge/bridge_message.h"
#include "platform/file_system.h"
#include "platform/off_thread.h"
#include "platform/profile_folder.h"

#include <QDir>

namespace kelvra {

QByteArray decodeDownloadBytes(const QJsonObject &message)
{
    const QString content = memberText(message, QStringLiteral("content"));
    const QJsonValue encoding = message.value(QLatin1String("encoding"));
    // Base64 is chosen only when `encoding` is a JSON string equal to "base64" in exactly this
    // case; "Base64", a number or a missing member all fall through to UTF-8 text.
    if (encoding.isString() && encoding.toString() == QLatin1String("base64"))
        return decodeBase64Strict(content);
    return encodeUtf8(content);
}

QString stampedFileName(const QString &safeName, qint64 stamp, int attempt)
{
    const qsizetype dot = safeName.lastIndexOf(QLatin1Char('.'));
    // The test dot >= 1 keeps a leading dot in the stem: ".env" with stamp 42 gives ".env_42",
    // while "a.tar.gz" gives "a.tar_42.gz".
    const bool hasExtension = dot >= 1;
    const QString stem = hasExtension ? safeName.left(dot) : safeName;
    const QString extension = hasExtension ? safeName.mid(dot) : QString();
    QString name = stem + QLatin1Char('_') + QString::number(stamp);
    if (attempt >= 2)
        name += QLatin1Char('_') + QString::number(attempt);
    return name + extension;
}

QCoro::Task<QString> saveWindowsDownload(QJsonObject message, SaveContext context)
{
    const QString folder = QDir(profileFolder(*context.environment)).filePath(QStringLiteral("Downloads"));
    co_await runOffThread([folder] { createFolderPath(folder); });

    const QString safeName = safeFileName(memberText(message, QStringLiteral("fileName"), QStringLiteral("download.bin")));
    // Large contents take a while to decode, so this too stays off the UI thread.
    const QByteArray bytes = co_await runOffThread([message] { return decodeDownloadBytes(message); });

    // Read once, here: the stamp only names a file whose plain name turns out to be taken.
    const qint64 stamp = context.clock->nowMsecsSinceEpoch();
    const QString path = co_await runOffThread([folder, bytes, safeName, stamp] {
        return writeFileUnderFreeName(folder, bytes, [&](int attempt) {
            // Attempt 0 is the plain name, 1 the stamped name, and 2 or more add the counter:
            // "r.pdf" with stamp 42 and attempt 3 gives "r_42_3.pdf".
            return attempt == 0 ? safeName : stampedFileName(safeName, stamp, attempt);
        });
    });
    co_return QDir::toNativeSeparators(path);
}

} // namespace kelvra
