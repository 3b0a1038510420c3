/*
 * Drives saveWindowsDownload against a TempProfile and checks both the returned path and what the
 * Downloads folder holds afterwards. Each test builds its own profile, seeds the folder with
 * files, folders or links, starts the save with saveContext, and blocks on the task with
 * waitForTask. Failures come out of that wait as FileSystemError or Failure exceptions. The tests
 * cover how a name is cleaned and, when taken, stamped and numbered; how content is decoded by its
 * encoding; that a failed save leaves no partial file under a final name; and that concurrent
 * saves, or a save whose caller has returned, still write their own content.
 */
#include "actions/download_saver.h"
#include "platform/failure.h"
#include "platform/profile_folder.h"
#include "support/temp_profile.h"
#include "support/wait_for_task.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QTest>

#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace kelvra;
using namespace kelvra::testing;

namespace {

// QFile opened WriteOnly truncates any existing file, and the comparison checks that one write
// call took every byte.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// Each private slot is a Qt Test function; a slot with a _data twin runs once for every row that
// twin adds.
class TestDownloadSaver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savesUnderTheSafeOrStampedName_data();
    void savesUnderTheSafeOrStampedName();
    void missingProfileFailsAndCreatesNothing_data();
    void missingProfileFailsAndCreatesNothing();
    void downloadsStandingAsAFileFails();
    void badBase64LeavesNoFile();
    void failedWriteLeavesNoFileUnderAFinalName();
    void linkAtTheNameIsNeitherFollowedNorReplaced();
    void concurrentSavesOfOneNameAllKeepTheirContent();
    void saveOutlivesItsCaller();
};

// Each row gives the incoming message, the entries already in Downloads (a trailing slash marks a
// folder), and the name and bytes the save must produce. When the wanted name is taken, the stamp
// goes before the last dot, or at the end when the only dot is leading or there is none. When the
// stamped name is taken too, a counter starting at 2 follows it: report.pdf and
// report_1767225600000.pdf taken gives report_1767225600000_2.pdf.
void TestDownloadSaver::savesUnderTheSafeOrStampedName_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expectedName");
    QTest::addColumn<QByteArray>("expectedBytes");

    const QJsonObject text{{"type", "download"}, {"content", "hello"}};
    // Copies the plain message and adds fileName, so rows can try names of any JSON type,
    // including null and a number.
    auto named = [&](const QJsonValue &name) {
        QJsonObject message = text;
        message.insert(QStringLiteral("fileName"), name);
        return message;
    };

    // A missing, null or all-blank name falls back to download.bin, which is then stamped like any
    // other name when taken.
    QTest::newRow("no name") << text << QStringList{} << "download.bin" << QByteArray("hello");
    QTest::newRow("null name") << named(QJsonValue::Null) << QStringList{} << "download.bin" << QByteArray("hello");
    QTest::newRow("no name, taken") << text << QStringList{"download.bin"} << "download_1767225600000.bin"
                                    << QByteArray("hello");
    QTest::newRow("free name is plain") << named("report.pdf") << QStringList{"other.pdf"} << "report.pdf"
                                        << QByteArray("hello");
    QTest::newRow("blanks trimmed") << named(" invoice.pdf ") << QStringList{} << "invoice.pdf" << QByteArray("hello");
    QTest::newRow("only blanks") << named("   ") << QStringList{} << "download.bin" << QByteArray("hello");
    // Each of the characters < > : becomes one underscore, so the cleaned name keeps its length.
    QTest::newRow("forbidden characters") << named("a<b>:c.txt") << QStringList{} << "a_b__c.txt"
                                          << QByteArray("hello");
    // Backslashes become underscores as well, so the dotted segments end up as plain characters
    // inside one name rather than as path steps.
    QTest::newRow("separators stay inside") << named("..\\..\\run.exe") << QStringList{} << ".._.._run.exe"
                                            << QByteArray("hello");
    // A non-string name is turned into its text form, with no extension added.
    QTest::newRow("number as name") << named(42) << QStringList{} << "42" << QByteArray("hello");
    QTest::newRow("taken: stamp before extension") << named("report.pdf") << QStringList{"report.pdf"}
                                                   << "report_1767225600000.pdf" << QByteArray("hello");
    QTest::newRow("last dot splits") << named("archive.tar.gz") << QStringList{"archive.tar.gz"}
                                     << "archive.tar_1767225600000.gz" << QByteArray("hello");
    QTest::newRow("leading dot only") << named(".env") << QStringList{".env"} << ".env_1767225600000"
                                      << QByteArray("hello");
    QTest::newRow("no dot") << named("README") << QStringList{"README"} << "README_1767225600000"
                            << QByteArray("hello");
    QTest::newRow("trailing dot") << named("notes.") << QStringList{"notes."} << "notes_1767225600000."
                                  << QByteArray("hello");
    QTest::newRow("stamped taken too") << named("report.pdf")
                                       << QStringList{"report.pdf", "report_1767225600000.pdf"}
                                       << "report_1767225600000_2.pdf" << QByteArray("hello");
    QTest::newRow("counter goes on") << named("README")
                                     << QStringList{"README", "README_1767225600000", "README_1767225600000_2"}
                                     << "README_1767225600000_3" << QByteArray("hello");
    // An existing folder blocks the name just as a file does.
    QTest::newRow("a folder takes the name too") << named("data") << QStringList{"data/"} << "data_1767225600000"
                                                 << QByteArray("hello");
    // The utf8 encoding writes the text's UTF-8 bytes.
    QTest::newRow("Grüße as UTF-8") << QJsonObject{{"fileName", "g.txt"}, {"encoding", "utf8"}, {"content", "Grüße"}}
                                    << QStringList{} << "g.txt" << QByteArray::fromHex("4772c3bcc39f65");
    QTest::newRow("Base64 bytes") << QJsonObject{{"fileName", "b.bin"}, {"encoding", "base64"}, {"content", "AP8A/w=="}}
                                  << QStringList{} << "b.bin" << QByteArray::fromHex("00ff00ff");
    // A base64 message with no content writes an empty file rather than failing.
    QTest::newRow("Base64 empty") << QJsonObject{{"fileName", "e.bin"}, {"encoding", "base64"}} << QStringList{}
                                  << "e.bin" << QByteArray();
    // The encoding is matched case-sensitively: BASE64 is not base64, so the content is written
    // unchanged as text.
    QTest::newRow("upper-case BASE64 is text") << QJsonObject{{"fileName", "t.txt"}, {"encoding", "BASE64"},
                                                              {"content", "AP8A/w=="}}
                                               << QStringList{} << "t.txt" << QByteArray("AP8A/w==");
    // A mimeType field changes neither the name nor the bytes.
    QTest::newRow("mimeType is not read") << QJsonObject{{"fileName", "m.txt"}, {"mimeType", "image/png"},
                                                         {"content", "x"}}
                                          << QStringList{} << "m.txt" << QByteArray("x");
}

// Seeds Downloads, runs one save, then checks the returned native path, the new file's bytes, that
// every seeded file keeps its old content, and that the folder lists nothing else.
void TestDownloadSaver::savesUnderTheSafeOrStampedName()
{
    QFETCH(QJsonObject, message);
    QFETCH(QStringList, existing);
    QFETCH(QString, expectedName);
    QFETCH(QByteArray, expectedBytes);

    const auto profile = std::make_shared<TempProfile>();
    QVERIFY(profile->isValid());
    QVERIFY(QDir().mkpath(profile->downloads()));
    // A folder is created for a trailing slash; any other entry becomes a file whose content
    // includes its own name, so each one can be told apart later.
    for (const QString &name : existing) {
        if (name.endsWith(QLatin1Char('/')))
            QVERIFY(QDir(profile->downloads()).mkdir(name.chopped(1)));
        else
            writeFile(QDir(profile->downloads()).filePath(name), "old " + name.toUtf8());
    }

    const QString path = waitForTask(saveWindowsDownload(message, saveContext(profile)));

    QCOMPARE(path, nativePath(profile->downloads(), expectedName));
    QCOMPARE(fileContents(path), expectedBytes);
    for (const QString &name : existing) {
        if (!name.endsWith(QLatin1Char('/')))
            QCOMPARE(fileContents(QDir(profile->downloads()).filePath(name)), "old " + name.toUtf8());
    }
    // replaceInStrings edits existing itself, so it has to come after both loops that look for the
    // trailing slash; the folder must then hold exactly the seeded names plus the new one.
    QStringList expectedEntries = existing.replaceInStrings(QStringLiteral("/"), QString()) << expectedName;
    expectedEntries.sort();
    QCOMPARE(folderEntries(profile->downloads()), expectedEntries);
}

// Covers the profile variable being absent and being present but empty; both must fail the same
// way.
void TestDownloadSaver::missingProfileFailsAndCreatesNothing_data()
{
    QTest::addColumn<bool>("set");
    QTest::newRow("unset") << false;
    QTest::newRow("empty") << true;
}

void TestDownloadSaver::missingProfileFailsAndCreatesNothing()
{
    QFETCH(bool, set);
    const auto profile = std::make_shared<TempProfile>();
    // The row decides whether the variable is removed from this profile or set to an empty string.
    const QString variable = profileVariableName();
    if (set)
        profile->setVariable(variable, QString());
    else
        profile->unsetVariable(variable);
    // The working folder is listed first, so the test can show that no Downloads folder was made
    // relative to it instead.
    const QStringList workingFolderBefore = folderEntries(QDir::currentPath());

    try {
        waitForTask(saveWindowsDownload(QJsonObject{{"fileName", "a.txt"}, {"content", "x"}}, saveContext(profile)));
        QFAIL("the save succeeded without a profile");
    } catch (const FileSystemError &error) {
        // With no profile there is no folder to name, so the path is empty and the message is
        // fixed.
        QCOMPARE(error.message(), QStringLiteral("Windows user profile was not found."));
        QCOMPARE(error.path(), QString());
    }
    QCOMPARE(folderEntries(profile->profile()), QStringList());
    QCOMPARE(folderEntries(QDir::currentPath()), workingFolderBefore);
}

void TestDownloadSaver::downloadsStandingAsAFileFails()
{
    const auto profile = std::make_shared<TempProfile>();
    // Downloads is a regular file here, so the saver can neither use it nor create a folder there.
    writeFile(profile->downloads(), "not a folder");

    try {
        waitForTask(saveWindowsDownload(QJsonObject{{"fileName", "a.txt"}, {"content", "x"}}, saveContext(profile)));
        QFAIL("the save succeeded into a file");
    } catch (const FileSystemError &error) {
        // The error names the blocking path in native separators, both in its text and in path().
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(profile->downloads())), qPrintable(error.message()));
        QCOMPARE(error.path(), QDir::toNativeSeparators(profile->downloads()));
    }
    // The blocking file keeps its content, and no other entry appears next to it in the profile.
    QCOMPARE(fileContents(profile->downloads()), QByteArray("not a folder"));
    QCOMPARE(folderEntries(profile->profile()), QStringList{QStringLiteral("Downloads")});
}

void TestDownloadSaver::badBase64LeavesNoFile()
{
    const auto profile = std::make_shared<TempProfile>();
    // The padding ends the data in the middle of the string, so the text is not valid base64.
    const QJsonObject message{{"fileName", "bad.bin"}, {"encoding", "base64"}, {"content", "QQ==QUJD"}};

    QVERIFY_THROWS_EXCEPTION(Failure, waitForTask(saveWindowsDownload(message, saveContext(profile))));
    // Downloads exists afterwards, so the folder is created before the content is rejected, yet no
    // file is left in it.
    QVERIFY(QFileInfo(profile->downloads()).isDir());
    QCOMPARE(folderEntries(profile->downloads()), QStringList());
}

void TestDownloadSaver::failedWriteLeavesNoFileUnderAFinalName()
{
#ifdef Q_OS_UNIX
    // A file-size limit makes the real write fail part way through, as a full disk would.
    const auto profile = std::make_shared<TempProfile>();
    QVERIFY(QDir().mkpath(profile->downloads()));
    writeFile(QDir(profile->downloads()).filePath(QStringLiteral("big.bin")), "old");
    // One MiB of text, far past the 64 KiB limit set below, with big.bin already taken.
    const QJsonObject message{{"fileName", "big.bin"}, {"content", QString(1 << 20, QLatin1Char('x'))}};

    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Without ignoring SIGXFSZ the process would be ended when the write crosses the limit;
    // ignored, the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, so it can be raised back to the saved value afterwards.
    small.rlim_cur = 64 * 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool failed = false;
    QString message_;
    try {
        waitForTask(saveWindowsDownload(message, saveContext(profile)));
    } catch (const FileSystemError &error) {
        failed = true;
        message_ = error.message();
    }
    // Limit and handler are restored before any check, because a failing QVERIFY returns at once
    // and would leave them in place for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(failed);
    QVERIFY2(message_.startsWith(QLatin1String("Could not write ")), qPrintable(message_));
    // Neither a stamped name nor a partial file remains, and the taken file keeps its old content.
    QCOMPARE(folderEntries(profile->downloads()), QStringList{QStringLiteral("big.bin")});
    QCOMPARE(fileContents(QDir(profile->downloads()).filePath(QStringLiteral("big.bin"))), QByteArray("old"));
#else
    QSKIP("needs a file-size limit");
#endif
}

void TestDownloadSaver::linkAtTheNameIsNeitherFollowedNorReplaced()
{
#ifdef Q_OS_UNIX
    const auto profile = std::make_shared<TempProfile>();
    QVERIFY(QDir().mkpath(profile->downloads()));
    const QString target = QDir(profile->profile()).filePath(QStringLiteral("target"));
    // A dangling link holds the name; its target does not exist.
    QVERIFY(QFile::link(target, QDir(profile->downloads()).filePath(QStringLiteral("report.pdf"))));

    const QString path = waitForTask(
        saveWindowsDownload(QJsonObject{{"fileName", "report.pdf"}, {"content", "new"}}, saveContext(profile)));

    // The link counts as a taken name, so the save goes to the stamped name.
    QCOMPARE(path, nativePath(profile->downloads(), QStringLiteral("report_1767225600000.pdf")));
    QCOMPARE(fileContents(path), QByteArray("new"));
    // The target still does not exist, so nothing was written through the link, and the link
    // itself is left in place.
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(QFileInfo(QDir(profile->downloads()).filePath(QStringLiteral("report.pdf"))).isSymLink());
#else
    QSKIP("links are a Unix concern here");
#endif
}

void TestDownloadSaver::concurrentSavesOfOneNameAllKeepTheirContent()
{
    const auto profile = std::make_shared<TempProfile>();
    const SaveContext context = saveContext(profile);
    constexpr int count = 50;

    // All fifty tasks are created before any is awaited, so their saves compete for the same name.
    std::vector<QCoro::Task<QString>> saves;
    for (int index = 0; index < count; ++index) {
        // Each save's content differs in text and length, so a swapped or cut-off file shows up in
        // the byte comparison.
        const QString content = QStringLiteral("save %1 ").arg(index).repeated(1000 + index);
        saves.push_back(saveWindowsDownload(QJsonObject{{"fileName", "report.pdf"}, {"content", content}}, context));
    }

    QSet<QString> names;
    for (int index = 0; index < count; ++index) {
        const QString path = waitForTask(std::move(saves[index]));
        QCOMPARE(fileContents(path), QStringLiteral("save %1 ").arg(index).repeated(1000 + index).toUtf8());
        names.insert(QFileInfo(path).fileName());
    }

    // Fifty saves need fifty distinct names: the plain one, the stamped one, and counters 2
    // through 49.
    QSet<QString> expected{QStringLiteral("report.pdf"), QStringLiteral("report_1767225600000.pdf")};
    for (int attempt = 2; attempt < count; ++attempt)
        expected.insert(QStringLiteral("report_1767225600000_%1.pdf").arg(attempt));
    QCOMPARE(names, expected);
    QCOMPARE(folderEntries(profile->downloads()).size(), count); // no temporary file left behind
}

void TestDownloadSaver::saveOutlivesItsCaller()
{
    const auto profile = std::make_shared<TempProfile>();
    // The message, the context and the caller's frame are gone before the save does its work.
    auto start = [](std::weak_ptr<TempProfile> weakProfile) {
        const QJsonObject message{{"fileName", "late.txt"}, {"content", QStringLiteral("late ").repeated(10000)}};
        // The message is a local of the lambda, so the task has to keep its own copy to write the
        // content after start has returned.
        return saveWindowsDownload(message, saveContext(weakProfile.lock()));
    };
    QCoro::Task<QString> save = start(profile);

    const QString path = waitForTask(std::move(save));
    // The long content shows that the whole text was written, not just a prefix.
    QCOMPARE(fileContents(path), QByteArray("late ").repeated(10000));
}

// Creates a QCoreApplication, so an event loop is available to drive the save tasks.
QTEST_GUILESS_MAIN(TestDownloadSaver)
#include "test_download_saver.moc"
