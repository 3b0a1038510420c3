/*
 * Saves bytes under a file name that nobody else holds, and creates the folders the savers use.
 * writeFileUnderFreeName creates a hidden temporary file with an exclusive create, writes and
 * flushes it, then claims candidate names in order with a rename or link that never replaces what
 * stands there, and on Unix syncs the folder. TemporaryFile owns the temporary name: its
 * destructor deletes the file unless a move succeeded, so a throw before the move removes it.
 * Failures become FileSystemError carrying the system's message and the native path.
 */
#include "platform/file_system.h"

#include "platform/failure.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kelvra {

namespace {

// Each taken name moves on to the next candidate; this only stops a runaway loop.
constexpr int maximumNameAttempts = 100000;
// Bounds how many fresh random temporary names are tried before giving up with a "file exists"
// error.
constexpr int maximumTemporaryAttempts = 100;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemMessage(int code)
{
    return QString::fromStdString(std::system_category().message(code));
}

// The message reads like "Could not write /home/u/a.txt: " followed by the system's text for the
// code. The path is in native separators, both in the text and as the error's path.
[[noreturn]] void fail(const QString &what, const QString &path, int code)
{
    throw FileSystemError(QStringLiteral("%1 %2: %3").arg(what, native(path), systemMessage(code)), native(path));
}

// A random 64-bit value written as 16 zero-padded hex digits: 255 gives
// .kelvra-00000000000000ff.part. The leading dot hides the file on Unix.
QString temporaryName(const QString &folder)
{
    const quint64 random = QRandomGenerator::system()->generate64();
    return QDir(folder).filePath(QStringLiteral(".kelvra-%1.part").arg(random, 16, 16, QLatin1Char('0')));
}

#ifdef Q_OS_WIN

std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

// The Windows temporary file, held through a handle opened with share mode 0 until its bytes are
// flushed.
class TemporaryFile {
public:
    explicit TemporaryFile(const QString &folder)
    {
        for (int attempt = 0; attempt < maximumTemporaryAttempts; ++attempt) {
            path_ = temporaryName(folder);
            // CREATE_NEW fails on an existing name, so a file someone else made is never opened.
            // Only "exists" errors go round the loop again.
            handle_ = CreateFileW(wide(path_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle_ != INVALID_HANDLE_VALUE)
                return;
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                fail(QStringLiteral("Could not create a file in"), folder, static_cast<int>(error));
        }
        // Reached only when every attempt met an existing name.
        fail(QStringLiteral("Could not create a file in"), folder, ERROR_FILE_EXISTS);
    }
    // The handle is closed first, because a file held open without delete sharing cannot be
    // deleted.
    ~TemporaryFile()
    {
        close();
        if (!moved_)
            DeleteFileW(wide(path_).c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void writeAndFlush(const QByteArray &bytes, const QString &shownPath)
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // WriteFile takes a DWORD count, so at most 1 GiB goes per call; a 3 GiB buffer takes
            // three calls.
            const DWORD chunk = static_cast<DWORD>(qMin<qsizetype>(left, 1 << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, data, chunk, &written, nullptr))
                fail(QStringLiteral("Could not write"), shownPath, static_cast<int>(GetLastError()));
            // A short write only advances the pointer, and the loop writes the rest.
            data += written;
            left -= written;
        }
        // Flushing before the move means the file gets its final name only once its bytes are on
        // the device.
        if (!FlushFileBuffers(handle_))
            fail(QStringLiteral("Could not write"), shownPath, static_cast<int>(GetLastError()));
        // The handle is closed here so that moveTo renames a file no handle keeps open. The
        // destructor's close then does nothing.
        close();
    }

    // True when the file now has the name; false when the name is taken.
    bool moveTo(const QString &finalPath)
    {
        // Without MOVEFILE_REPLACE_EXISTING an existing file is never replaced.
        if (MoveFileExW(wide(path_).c_str(), wide(finalPath).c_str(), MOVEFILE_WRITE_THROUGH)) {
            moved_ = true;
            return true;
        }
        const DWORD error = GetLastError();
        // A taken name is not a failure: the caller moves on to its next candidate.
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
            return false;
        fail(QStringLiteral("Could not write"), finalPath, static_cast<int>(error));
    }

private:
    void close()
    {
        // The handle is reset after closing, so the destructor that runs after writeAndFlush does
        // not close it a second time.
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    QString path_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    // Set once the file has its final name; it stops the destructor from deleting the file.
    bool moved_ = false;
};

#else

// Paths are turned into the bytes the OS expects through QFile::encodeName.
QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

class TemporaryFile {
public:
    explicit TemporaryFile(const QString &folder)
    {
        for (int attempt = 0; attempt < maximumTemporaryAttempts; ++attempt) {
            path_ = temporaryName(folder);
            // O_EXCL fails on any existing name, a dangling link included, so nothing planted at
            // the name is written through. The umask still cuts the 0666 mode.
            descriptor_ = ::open(encoded(path_).constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (descriptor_ >= 0)
                return;
            // Any cause other than an existing name ends the loop with that error.
            if (errno != EEXIST)
                fail(QStringLiteral("Could not create a file in"), folder, errno);
        }
        fail(QStringLiteral("Could not create a file in"), folder, EEXIST);
    }
    ~TemporaryFile()
    {
        close();
        if (!moved_)
            ::unlink(encoded(path_).constData());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    void writeAndFlush(const QByteArray &bytes, const QString &shownPath)
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            // Each call asks for at most 1 GiB. A write cut by a signal (EINTR) is retried.
            const ssize_t written = ::write(descriptor_, data, static_cast<size_t>(qMin<qsizetype>(left, 1 << 30)));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                fail(QStringLiteral("Could not write"), shownPath, errno);
            }
            data += written;
            left -= written;
        }
        // fsync pushes the data to the device before the file is named.
        if (::fsync(descriptor_) != 0)
            fail(QStringLiteral("Could not write"), shownPath, errno);
        // The descriptor is cleared before close, so a failing close is reported once and the
        // destructor does not close it again.
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (::close(descriptor) != 0)
            fail(QStringLiteral("Could not write"), shownPath, errno);
    }

    // True when the file now has the name; false when the name is taken (by anything, a link
    // included: neither call follows or replaces what stands at the name).
    bool moveTo(const QString &finalPath)
    {
        const QByteArray from = encoded(path_);
        const QByteArray to = encoded(finalPath);
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
        // With RENAME_NOREPLACE, renameat2 renames in one step and fails with EEXIST instead of
        // replacing.
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
            moved_ = true;
            return true;
        }
        if (errno == EEXIST)
            return false;
        // These codes mean the kernel or the file system lacks the flag, and the code falls back
        // to a link. Any other error is thrown.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            fail(QStringLiteral("Could not write"), finalPath, errno);
        // The file system cannot rename without replacing: a hard link claims the name instead.
#endif
        // link() fails with EEXIST on any existing name, and it does not follow a link that stands
        // there, so the file is claimed without replacing anything.
        if (::link(from.constData(), to.constData()) != 0) {
            if (errno == EEXIST)
                return false;
            fail(QStringLiteral("Could not write"), finalPath, errno);
        }
        // Both names now refer to the file, so the temporary name is dropped, and the destructor
        // must not unlink it.
        moved_ = true;
        ::unlink(from.constData());
        return true;
    }

private:
    void close()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        descriptor_ = -1;
    }

    QString path_;
    int descriptor_ = -1;
    bool moved_ = false;
};

void syncFolder(const QString &folder)
{
    // Makes the new name itself durable; a failure here loses nothing that is not on disk already.
    const int descriptor = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

#endif

} // namespace

// Returns at once for an existing folder. Otherwise it tries mkpath, and if that fails it walks up
// the path to explain why.
void createFolderPath(const QString &path)
{
    const QFileInfo existing(path);
    if (existing.isDir())
        return;
    if (QDir().mkpath(path))
        return;
    // Name the first part of the path that is in the way, else the folder itself.
    QString blocked = QDir::cleanPath(path);
    // Walks from the full path toward the root until a part exists. For /a/b/c where /a/b is a
    // plain file: /a/b/c is absent, /a/b exists and is not a folder, so the error names /a/b.
    for (QString part = blocked; !part.isEmpty();) {
        const QFileInfo info(part);
        // exists() follows links, so isSymLink() also stops the walk at a dangling link. That link
        // is then reported as not a folder.
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir()) {
                throw FileSystemError(
                    QStringLiteral("Could not create the folder %1: %2 is not a folder.").arg(native(path), native(part)),
                    native(path));
            }
            break;
        }
        const QString parent = info.path();
        // The root and "." are their own parent, which ends the walk.
        if (parent == part)
            break;
        part = parent;
    }
    // Reached when the nearest existing part is a folder, or when no part exists, so the cause
    // cannot be named.
    throw FileSystemError(
        QStringLiteral("Could not create the folder %1: access was denied or the name is not valid.").arg(native(path)),
        native(path));
}

// On Windows the folder is made like any other. On Unix it is created with mode 0700 and then
// checked.
QString createPrivateFolder(const QString &parent, const QString &name)
{
    const QString path = QDir(parent).filePath(name);
#ifdef Q_OS_WIN
    createFolderPath(path);
#else
    const QByteArray encodedPath = encoded(path);
    // An entry that already exists is accepted here and judged by the lstat below.
    if (::mkdir(encodedPath.constData(), 0700) != 0 && errno != EEXIST)
        fail(QStringLiteral("Could not create the folder"), path, errno);
    struct stat status {};
    // lstat looks at the entry itself, so a link is seen as a link rather than as its target.
    if (::lstat(encodedPath.constData(), &status) != 0)
        fail(QStringLiteral("Could not create the folder"), path, errno);
    // The folder is refused when it is a link, is not a folder, or is owned by a user other than
    // the effective one.
    if (S_ISLNK(status.st_mode) || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        throw FileSystemError(
            QStringLiteral("The folder %1 is not a folder of this user, so it is not used.").arg(native(path)),
            native(path));
    }
#endif
    return path;
}

// Writes first, then claims names, so the content is on disk before any candidate name is taken.
QString writeFileUnderFreeName(const QString &folder, const QByteArray &bytes, const CandidateName &candidateName)
{
    const QDir directory(folder);
    TemporaryFile temporary(folder);
    // Write errors name candidate 0, the path the user expects, rather than the hidden temporary
    // name.
    temporary.writeAndFlush(bytes, directory.filePath(candidateName(0)));
    // Candidates are asked for in order 0, 1, 2, ..., and the first one that moveTo can claim is
    // used.
    for (int attempt = 0; attempt < maximumNameAttempts; ++attempt) {
        const QString finalPath = directory.filePath(candidateName(attempt));
        if (temporary.moveTo(finalPath)) {
#ifndef Q_OS_WIN
            syncFolder(folder);
#endif
            return finalPath;
        }
    }
    // The error names candidate 0, built by a fresh call. Throwing runs TemporaryFile's
    // destructor, which deletes the unmoved temporary file.
    const QString firstPath = directory.filePath(candidateName(0));
    throw FileSystemError(QStringLiteral("Could not write %1: no free file name was found.").arg(native(firstPath)),
                          native(firstPath));
}

} // namespace kelvra
