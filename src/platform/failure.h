#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace kelvra {

// A failure that the user may see: its message is shown as it stands, after "Action failed: "
// or in the error view. Every asynchronous step of the shell reports failures this way.
class Failure : public std::exception {
public:
    explicit Failure(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// A failure of the file system, with the path it concerns (empty when there is none).
class FileSystemError : public Failure {
public:
    FileSystemError(QString message, QString path) : Failure(std::move(message)), path_(std::move(path)) {}

    const QString &path() const noexcept { return path_; }

private:
    QString path_;
};

} // namespace kelvra
