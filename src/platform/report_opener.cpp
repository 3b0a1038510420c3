#include "platform/report_opener.h"

#include "platform/failure.h"
#include "platform/off_thread.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kelvra {

namespace {

struct Command {
    QString program;
    QStringList arguments;
};

Command openCommand(const QString &path)
{
#ifdef Q_OS_WIN
    // By full path from the system folder, so a rundll32.exe in the working folder is never run.
    wchar_t buffer[MAX_PATH + 1];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH + 1);
    QString program = QStringLiteral("rundll32.exe");
    if (length > 0 && length <= MAX_PATH)
        program = QDir(QString::fromWCharArray(buffer, static_cast<qsizetype>(length)))
                      .filePath(program);
    return {QDir::toNativeSeparators(program), {QStringLiteral("url.dll,FileProtocolHandler"), path}};
#else
    return {QStringLiteral("xdg-open"), {path}};
#endif
}

// Starts the program detached; the result is empty on success, else the reason it failed.
QString startDetached(const Command &command)
{
    QString program = command.program;
#ifndef Q_OS_WIN
    // Looked up now, not when the shell started: PATH may have changed in between.
    program = QStandardPaths::findExecutable(command.program);
    if (program.isEmpty())
        return QStringLiteral("The program %1 was not found.").arg(command.program);
#endif
    QProcess process;
    process.setProgram(program);
    process.setArguments(command.arguments);
    if (!process.startDetached())
        return process.errorString();
    return {};
}

} // namespace

QCoro::Task<> ProcessReportOpener::open(QString path)
{
    const Command command = openCommand(path);
    const QString error = co_await runOffThread([command] { return startDetached(command); });
    if (!error.isEmpty())
        throw Failure(QStringLiteral("Could not start %1 to open the report: %2")
                          .arg(QDir::toNativeSeparators(command.program), error));
}

} // namespace kelvra
