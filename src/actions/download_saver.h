#pragma once

#include "actions/save_context.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelvra {

// The bytes of a download message: `content` decoded as strict Base64 when `encoding` is
// exactly "base64", else its text as UTF-8. Throws Failure when the Base64 does not decode.
QByteArray decodeDownloadBytes(const QJsonObject &message);

// Saves a download message into the Downloads folder of the user's profile and completes with
// the file's full path (native separators). The plain safe name is used when free, else
// stem_<stamp>.ext, else stem_<stamp>_2.ext, _3, ...; a name is claimed atomically and nothing
// is ever overwritten or left half written. Throws Failure or FileSystemError.
QCoro::Task<QString> saveWindowsDownload(QJsonObject message, SaveContext context);

// The stamped form of a safe file name: stem, "_", stamp, extension, where the extension starts
// at the last dot unless that dot is the name's first character. An `attempt` of 2 or more
// adds "_<attempt>" before the extension.
QString stampedFileName(const QString &safeName, qint64 stamp, int attempt = 1);

} // namespace kelvra
