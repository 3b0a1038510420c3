#pragma once

#include "platform/file_system.h"

#include <QString>

namespace kelvra {

// A fresh name for a file that another writer (the web engine) fills in `folder` before it is
// given its final name; hidden on Unix, and too random to meet an existing file.
QString temporaryDownloadName();

// Moves the finished file at `sourcePath` (inside `folder`) to the first free candidate name in
// `folder`, never replacing a file or following a link standing at a name, and makes the new
// name durable. Returns the final path ("/" separators). Throws FileSystemError when no name
// can be claimed; the source file is then left where it was.
QString moveToFreeName(const QString &sourcePath, const QString &folder, const CandidateName &candidateName);

// Removes a file that may or may not be there; a missing file is not an error.
void removeFileIfPresent(const QString &path);

} // namespace kelvra
