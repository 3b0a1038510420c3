/*
 * Gives a finished file, written by another writer under a random hidden name, its final name
 * without replacing anything. moveToFreeName first flushes the file to the device, then tries
 * candidate names in order through moveWithoutReplacing. That function reports a taken name as
 * NameTaken rather than as an error. On Unix the folder is then synced so that the new name is
 * durable. Failures become FileSystemError naming the target path, with the system's message.
 */
#include "platform/free_name_move.h"

#include "platform/failure.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kelvra {

namespace {

// Each taken name moves on to the next candidate; this only stops a runaway loop.
constexpr int maximumNameAttempts = 100000;

// Moved ends the search, and NameTaken sends it on to the next candidate.
enum class MoveOutcome { Moved, NameTaken };

[[noreturn]] void failMove(const QString &finalPath, int code)
{
    const QString shown = QDir::toNativeSeparators(finalPath);
    throw FileSystemError(QStringLiteral("Could not write %1: %2")
                              .arg(shown, QString::fromStdString(std::system_category().message(code))),
                          shown);
}

#ifdef Q_OS_WIN

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

void flushToDevice(const QString &path)
{
    // The file is opened with write access because FlushFileBuffers needs it. Readers may share
    // the file meanwhile.
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        failMove(path, static_cast<int>(GetLastError()));
    const bool flushed = FlushFileBuffers(handle);
    // The error is read before CloseHandle, which could overwrite it.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!flushed)
        failMove(path, static_cast<int>(error));
}

MoveOutcome moveWithoutReplacing(const QString &from, const QString &to)
{
    // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveOutcome::Moved;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        return MoveOutcome::NameTaken;
    failMove(to, static_cast<int>(error));
}

#else

void flushToDevice(const QString &path)
{
    // O_NOFOLLOW refuses a link at the source path. A read-only descriptor is enough for fsync.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        failMove(path, errno);
    const bool flushed = ::fsync(descriptor) == 0;
    // errno is saved before close() can change it.
    const int error = errno;
    ::close(descriptor);
    if (!flushed)
        failMove(path, error);
}

// Claims the name with a rename that does not replace where the system supports one, and otherwise
// with a link followed by an unlink.
MoveOutcome moveWithoutReplacing(const QString &fromPath, const QString &toPath)
{
    const QByteArray from = QFile::encodeName(fromPath);
    const QByteArray to = QFile::encodeName(toPath);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return MoveOutcome::Moved;
    if (errno == EEXIST)
        return MoveOutcome::NameTaken;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        failMove(toPath, errno);
    // The file system cannot rename without replacing: a hard link claims the name instead.
#endif
    // After a successful link both names point at the data, so the source name is removed.
    if (::link(from.constData(), to.constData()) != 0) {
        if (errno == EEXIST)
            return MoveOutcome::NameTaken;
        failMove(toPath, errno);
    }
    ::unlink(from.constData());
    return MoveOutcome::Moved;
}

void syncFolder(const QString &folder)
{
    // Makes the new name itself durable; a failure here loses nothing that is not on disk already.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

#endif

} // namespace

QString temporaryDownloadName()
{
    const quint64 random = QRandomGenerator::system()->generate64();
    // A random value of 255 gives .kelvra-download-00000000000000ff.part.
    return QStringLiteral(".kelvra-download-%1.part").arg(random, 16, 16, QLatin1Char('0'));
}

QString moveToFreeName(const QString &sourcePath, const QString &folder, const CandidateName &candidateName)
{
    // The writer may have left the data in the cache only; it reaches the device before it has a name.
    flushToDevice(sourcePath);
    const QDir directory(folder);
    // Each candidate is tried at most once. When all are used up, the source stays where it was.
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        const QString finalPath = directory.filePath(candidateName(attempt));
        if (moveWithoutReplacing(sourcePath, finalPath) == MoveOutcome::Moved) {
#ifndef Q_OS_WIN
            syncFolder(folder);
#endif
            return finalPath;
        }
    }
    const QString firstPath = QDir::toNativeSeparators(directory.filePath(candidateName(0)));
    throw FileSystemError(QStringLiteral("Could not write %1: no free file name was found.").arg(firstPath), firstPath);
}

void removeFileIfPresent(const QString &path)
{
    // The result of QFile::remove is ignored, and nothing is thrown.
    QFile::remove(path);
}

} // namespace kelvra
