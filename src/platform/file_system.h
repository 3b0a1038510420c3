#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace kelvra {

// Blocking file-system steps of the savers; callers run them off the UI thread. Paths use "/"
// separators; errors are FileSystemError with the user-visible reason and the path concerned.

// Creates the folder with any missing parents; an existing folder is left as it is.
void createFolderPath(const QString &path);

// Creates `name` inside `parent` (which must exist) private to the user. On Unix the folder is
// made 0700, and an existing one that is a link or belongs to someone else is refused: a shared
// temporary folder lets others plant either. Returns the folder's path.
QString createPrivateFolder(const QString &parent, const QString &name);

// Gives the name to try at `attempt` (0, 1, 2, ...) after the names before it were taken.
using CandidateName = std::function<QString(int attempt)>;

// Writes `bytes` to a new temporary file in `folder`, flushes it to the device and then moves it
// to the first candidate name that is free, never replacing a file or following a link. On any
// failure the temporary file is removed and nothing is left under a candidate name. Returns the
// final path (with "/" separators).
QString writeFileUnderFreeName(const QString &folder, const QByteArray &bytes,
                               const CandidateName &candidateName);

} // namespace kelvra
