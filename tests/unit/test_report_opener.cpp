/*
 * Checks from the outside how the process-based report opener starts xdg-open on Unix-like
 * systems; both tests are skipped on Windows. One test puts a shell script named xdg-open first on
 * PATH and reads back the arguments it recorded. The other empties PATH and expects a Failure
 * while the saved report stays on disk. PathOverride confines each PATH change to the scope around
 * the opener.
 */
#include "actions/report_saver.h"
#include "platform/failure.h"
#include "platform/report_opener.h"
#include "support/temp_profile.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvra;
using namespace kelvra::testing;

namespace {

// Sets PATH for the life of the object.
class PathOverride {
public:
    // The old value is read before it is overwritten, and the destructor writes it back when the
    // scope ends.
    explicit PathOverride(const QByteArray &path) : previous_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathOverride() { qputenv("PATH", previous_); }
    // Copies are deleted so that only one object restores the saved PATH.
    PathOverride(const PathOverride &) = delete;
    PathOverride &operator=(const PathOverride &) = delete;

private:
    QByteArray previous_;
};

} // namespace

class TestReportOpener : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void passesThePathAsOneArgument_data();
    void passesThePathAsOneArgument();
    void missingProgramFailsAndTheReportStays();
};

void TestReportOpener::passesThePathAsOneArgument_data()
{
    QTest::addColumn<QString>("name");
    // Each name is joined to the stub folder and must reach the stub as one unchanged argument;
    // blanks, quotes, a semicolon and $( ) must neither split it nor be run.
    QTest::newRow("blanks") << QStringLiteral("Kelvra ERP/Sales Report_1767225600000.html");
    QTest::newRow("shell syntax is not run") << QStringLiteral("a b; touch pwned $(touch pwned) 'q' \"d\".html");
    QTest::newRow("non-ASCII") << QStringLiteral("Grüße Bericht.html");
}

void TestReportOpener::passesThePathAsOneArgument()
{
#ifdef Q_OS_WIN
    QSKIP("the recording stub is a shell script");
#else
    QFETCH(QString, name);
    QTemporaryDir stubFolder;
    QVERIFY(stubFolder.isValid());
    const QString record = stubFolder.filePath(QStringLiteral("record"));
    const QString stub = stubFolder.filePath(QStringLiteral("xdg-open"));
    {
        QFile script(stub);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Writes the argument count, then each argument, then a line that says it is done.
        script.write("#!/bin/sh\n"
                     "{ echo \"$#\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; echo end; } > \""
                     + QFile::encodeName(record) + ".part\"\n"
                     "mv \"" + QFile::encodeName(record) + ".part\" \"" + QFile::encodeName(record) + "\"\n");
        script.close();
        // Without owner execute permission the opener could not start the script through PATH.
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    const QString path = QDir(stubFolder.path()).filePath(name);
    const QString workingFolder = QDir::currentPath();
    // If a shell ran the embedded touch pwned, it would create its file in the current folder,
    // which the last check looks at.
    QVERIFY(QDir::setCurrent(stubFolder.path()));

    {
        // Putting the stub folder in front makes xdg-open resolve to the stub.
        PathOverride stubFirst(QFile::encodeName(stubFolder.path()) + ':' + qgetenv("PATH"));
        ProcessReportOpener opener;
        waitForTask(opener.open(path));
    }

    // The opening task can finish before the stub has run, so the test polls for up to 20 seconds.
    // The script writes record.part and renames it, so record appears only once complete.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(record), 20000);
    QVERIFY(QDir::setCurrent(workingFolder));
    QFile recorded(record);
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    // For every row the record is the count 1, the whole path on one line, then end.
    QCOMPARE(QString::fromUtf8(recorded.readAll()), QStringLiteral("1\n%1\nend\n").arg(path));
    QVERIFY(!QFileInfo::exists(stubFolder.filePath(QStringLiteral("pwned"))));
#endif
}

void TestReportOpener::missingProgramFailsAndTheReportStays()
{
    const auto profile = std::make_shared<TempProfile>();
    const QString report = waitForTask(saveWindowsReport(QJsonObject{{"title", "Sales"}, {"html", "<p>1</p>"}},
                                                         saveContext(profile)));
    QTemporaryDir emptyFolder;
    QVERIFY(emptyFolder.isValid());

#ifdef Q_OS_WIN
    QSKIP("rundll32.exe is always in the system folder");
#else
    // The search path holds only an empty folder, so xdg-open cannot be found.
    PathOverride nothingOnPath(QFile::encodeName(emptyFolder.path()));
    ProcessReportOpener opener;
    try {
        waitForTask(opener.open(report));
        QFAIL("opening succeeded without a program");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(),
                 QStringLiteral("Could not start xdg-open to open the report: The program xdg-open was not found."));
    }
    // A failed open leaves the reports folder holding just the saved file, with its bytes
    // unchanged.
    QCOMPARE(QDir(profile->reports()).entryList(QDir::Files), QStringList{QFileInfo(report).fileName()});
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("<p>1</p>"));
#endif
}

QTEST_GUILESS_MAIN(TestReportOpener)
#include "test_report_opener.moc"
