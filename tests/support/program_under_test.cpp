/*
 * Runs the built program as a child process whose HOME, TMPDIR and XDG folders point into
 * temporary folders and whose PATH starts with a folder of stub programs, then inspects its
 * windows with xdotool, xprop and screen grabs. run is the shared helper that starts such a tool,
 * waits, and returns its trimmed standard output, or empty text on timeout. Window ids travel
 * between methods as the decimal text xdotool prints. start must come before waitForWindow, which
 * stops polling once the process has stopped running.
 */
#include "support/program_under_test.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>

namespace kelvra::test {

ProgramUnderTest::ProgramUnderTest()
{
    // Merged channels let output() return standard error and standard output together.
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramUnderTest::~ProgramUnderTest()
{
    // The program gets 10 s to quit after terminate before it is killed, with 5 s more to wait for
    // the kill.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

QString ProgramUnderTest::addRecordingStub(const QString &name)
{
    const QString log = stubs_.filePath(name + QStringLiteral(".log"));
    const QString path = stubs_.filePath(name);
    QFile stub(path);
    if (stub.open(QIODevice::WriteOnly)) {
        // The stub appends each argument as its own line, so calling it with "a b" and "c" adds
        // the two lines "a b" and "c". The log path is returned whether or not the stub could be
        // written.
        stub.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() + "'; done\n");
        stub.close();
        // Execute bits are needed for the program to find and run the stub through PATH.
        stub.setPermissions(stub.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    }
    return log;
}

bool ProgramUnderTest::start()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), profile_.path());
    environment.insert(QStringLiteral("TMPDIR"), temp_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), profile_.filePath(QStringLiteral(".config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile_.filePath(QStringLiteral(".local/share")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), profile_.filePath(QStringLiteral(".cache")));
    // The stub folder comes first so its stubs take the place of same-named programs further along
    // PATH.
    environment.insert(QStringLiteral("PATH"), stubs_.path() + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    // Removed so the program picks its own platform rather than inheriting the one the test
    // process runs with.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process_.setProcessEnvironment(environment);
    process_.start(QStringLiteral(KELVRA_ERP_BINARY), {});
    return process_.waitForStarted(10000);
}

QString ProgramUnderTest::run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess tool;
    tool.start(program, arguments);
    // On timeout the tool is killed and reaped, and the caller sees empty text, as with a tool
    // that printed nothing.
    if (!tool.waitForFinished(timeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

QString ProgramUnderTest::waitForWindow(int timeoutMs)
{
    // The top-level window is created anew when the web view's GL surface joins it, so the
    // newest visible window with the caption is the one that stays.
    const QString pid = QString::number(process_.processId());
    QString window;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && process_.state() == QProcess::Running) {
        const QStringList found = run(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       pid, QStringLiteral("--name"), QStringLiteral("^Kelvra ERP$")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // A window is returned only when two polls 500 ms apart name the same last id: polls
        // giving "A", "B", "B" return "B".
        if (!found.isEmpty() && found.last() == window)
            return window;
        window = found.isEmpty() ? QString() : found.last();
        QTest::qWait(500);
    }
    return {};
}

QRect ProgramUnderTest::geometry(const QString &window) const
{
    const QString shell = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    // Reads one "NAME=value" line of the --shell output, such as "WIDTH=1280" giving 1280; a
    // missing field gives -1.
    auto field = [&](const QString &name) {
        const auto match = QRegularExpression(QStringLiteral("^%1=(-?\\d+)$").arg(name),
                                              QRegularExpression::MultilineOption).match(shell);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field(QStringLiteral("X")), field(QStringLiteral("Y")), field(QStringLiteral("WIDTH")),
                 field(QStringLiteral("HEIGHT")));
}

QString ProgramUnderTest::normalHints(const QString &window) const
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_NORMAL_HINTS")});
}

QImage ProgramUnderTest::screenshot(const QString &window) const
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // The window id text is read as a number for grabWindow; with no primary screen the result is
    // an empty image.
    return screen ? screen->grabWindow(window.toULongLong()).toImage() : QImage();
}

void ProgramUnderTest::click(const QString &window, QPoint position) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                                     QString::number(position.x()), QString::number(position.y()),
                                     QStringLiteral("click"), QStringLiteral("1")});
}

void ProgramUnderTest::key(const QString &window, const QString &keys) const
{
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), window, keys});
}

QString ProgramUnderTest::output()
{
    // Gives only what the program has written since the previous call, since readAll consumes it.
    return QString::fromUtf8(process_.readAll());
}

} // namespace kelvra::test
