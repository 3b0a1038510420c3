/*
 * Checks that QtWebEngineWebView::initialize reports a broken engine helper as a readable failure
 * instead of ending the process. The parent test runs each data row by starting this same binary
 * in child mode, with QTWEBENGINEPROCESS_PATH pointing at a missing path, a folder or a script
 * that exits at once, or unset for the working case. The child initialises twice and prints one
 * line per outcome. The parent checks that the child exited normally with code 0 and printed
 * exactly two lines with the expected prefix.
 */
#include "support/task_outcome.h"

#include "webview/qt_web_engine_web_view.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace kelvra;

namespace {

// The engine cannot be started twice in one process, and a missing helper used to end the whole
// program, so each case starts this binary again in child mode with its own environment.
constexpr auto childModeVariable = "KELVRA_ENGINE_START_CHILD";

// Child mode: initialise twice (a second call is allowed after a failure) and print each outcome.
int runChild(int argc, char **argv)
{
    // Qt WebEngine requires this attribute to be set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QtWebEngineWebView view;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<QString> failure = test::failureOf(view.initialize());
        const QByteArray line = failure ? "failure: " + failure->toUtf8() + '\n'
                                        : QByteArray("initialised\n");
        std::fputs(line.constData(), stdout);
        // Flushing after each line makes the outcome reach the parent's pipe even if something
        // later crashes the child.
        std::fflush(stdout);
    }
    // The outcome of dispose is ignored; only the two printed lines are checked.
    test::failureOf(view.dispose());
    return 0;
}

} // namespace

class TestEngineStartFailure : public QObject {
    Q_OBJECT

private:
    QTemporaryDir workDir_;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(workDir_.isValid());
        QFile dying(workDir_.filePath(QStringLiteral("dying-helper")));
        QVERIFY(dying.open(QIODevice::WriteOnly));
        // A shell script that exits with status 3, made executable for its owner below.
        dying.write("#!/bin/sh\nexit 3\n");
        dying.close();
        QVERIFY(dying.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A directory at the helper path, for the "not an executable file" case.
        QVERIFY(QDir(workDir_.path()).mkdir(QStringLiteral("helper-folder")));
    }

    void initializeReportsABrokenEngine_data()
    {
        QTest::addColumn<QString>("helper");
        QTest::addColumn<QString>("expected");
        // The working engine first, so a harness that fails every start shows up.
        QTest::newRow("working helper") << QString() << QStringLiteral("initialised");
        QTest::newRow("missing helper")
            << workDir_.filePath(QStringLiteral("no-such-helper"))
            << QStringLiteral("failure: The web engine's helper program was not found at %1.")
                   .arg(workDir_.filePath(QStringLiteral("no-such-helper")));
        QTest::newRow("helper is a folder")
            << workDir_.filePath(QStringLiteral("helper-folder"))
            << QStringLiteral("failure: The web engine's helper program at %1 is not an executable file.")
                   .arg(workDir_.filePath(QStringLiteral("helper-folder")));
        // The message for a helper that dies has no fixed wording in this test, so only this
        // common prefix is checked.
        QTest::newRow("helper exits at once") << workDir_.filePath(QStringLiteral("dying-helper"))
                                              << QStringLiteral("failure: The web engine");
    }

    void initializeReportsABrokenEngine()
    {
        QFETCH(QString, helper);
        QFETCH(QString, expected);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(childModeVariable), QStringLiteral("1"));
        // An empty helper removes any inherited override so the engine uses its default helper.
        if (helper.isEmpty())
            environment.remove(QStringLiteral("QTWEBENGINEPROCESS_PATH"));
        else
            environment.insert(QStringLiteral("QTWEBENGINEPROCESS_PATH"), helper);

        QProcess child;
        child.setProcessEnvironment(environment);
        // The child is this same executable with no arguments; main sends it to runChild because
        // of the variable.
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // Allows two minutes before treating the child as hung.
        QVERIFY2(child.waitForFinished(120000), "the child hung");
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit,
                 qPrintable(QStringLiteral("the child crashed; it printed: ") + output));
        QCOMPARE(child.exitCode(), 0);

        // Both attempts end the same way, each with its own readable line.
        const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        for (const QString &line : lines)
            QVERIFY2(line.startsWith(expected), qPrintable(line));
    }
};

int main(int argc, char **argv)
{
    // The child branch runs before any application object is created, because runChild builds its
    // own QApplication.
    if (qEnvironmentVariableIsSet(childModeVariable))
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestEngineStartFailure test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_engine_start_failure.moc"
