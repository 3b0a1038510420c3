/*
 * Tests how saveWindowsReport turns a message into a file in the reports folder of a throwaway
 * profile. Each test builds a fresh TempProfile, makes the save context with saveContext, waits
 * for the save task, then inspects the returned path, the written bytes and the folder listing.
 * The rows cover the name built from title and stamp, byte-exact HTML, two saves wanting the same
 * name, and folder permissions and recreation. On Unix they also cover refusing folders, links or
 * files that another party has put in place.
 */
#include "actions/content_coding.h"
#include "actions/report_saver.h"
#include "platform/failure.h"
#include "support/temp_profile.h"
#include "support/wait_for_task.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace kelvra;
using namespace kelvra::testing;

namespace {

// An undefined title leaves the key out, so the missing row tests an absent key while the null row
// tests a null value.
QJsonObject report(const QJsonValue &title, const QString &html = QStringLiteral("<p>r</p>"))
{
    QJsonObject message{{"type", "openExternalHtml"}, {"html", html}};
    if (!title.isUndefined())
        message.insert(QStringLiteral("title"), title);
    return message;
}

} // namespace

class TestReportSaver : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesTheReportFromTitleAndStamp_data();
    void namesTheReportFromTitleAndStamp();
    void writesTheHtmlExactly_data();
    void writesTheHtmlExactly();
    void twoReportsInOneMillisecondKeepBoth();
    void reportFolderIsPrivateAndComesBack();
    void refusesAFolderPlantedByOthers_data();
    void refusesAFolderPlantedByOthers();
    void linkAtTheReportNameIsNotFollowed();
};

void TestReportSaver::namesTheReportFromTitleAndStamp_data()
{
    QTest::addColumn<QJsonValue>("title");
    QTest::addColumn<QString>("expectedName");

    // Every expected name carries the same stamp, so these tests rely on the save context giving a
    // fixed time. Missing, null, empty and all-blank titles fall back to the default title.
    QTest::newRow("title") << QJsonValue("Sales Report") << "Sales Report_1767225600000.html";
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "Kelvra ERP Report_1767225600000.html";
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "Kelvra ERP Report_1767225600000.html";
    QTest::newRow("empty") << QJsonValue("") << "Kelvra ERP Report_1767225600000.html";
    QTest::newRow("blank") << QJsonValue(" \t\u3000 ") << "Kelvra ERP Report_1767225600000.html";
    QTest::newRow("trimmed, inner blanks stay") << QJsonValue("  Q3  Sales \u00A0") << "Q3  Sales_1767225600000.html";
    // Trace: "Q1/Q2 ?final?" becomes "Q1_Q2 _final_", the stamp adds "_1767225600000", and the
    // resulting pair of underscores collapses to one.
    QTest::newRow("forbidden characters and collapse") << QJsonValue("Q1/Q2 ?final?")
                                                       << "Q1_Q2 _final_1767225600000.html";
    QTest::newRow("only forbidden characters") << QJsonValue("???") << "_1767225600000.html";
    QTest::newRow("title ending in .html") << QJsonValue("summary.html") << "summary.html_1767225600000.html";
    // A number title is written as its text. Separators inside a title are replaced, so ../../x
    // ends up as a single name inside the reports folder.
    QTest::newRow("number title") << QJsonValue(42) << "42_1767225600000.html";
    QTest::newRow("separators stay inside") << QJsonValue("../../x") << ".._.._x_1767225600000.html";
}

void TestReportSaver::namesTheReportFromTitleAndStamp()
{
    QFETCH(QJsonValue, title);
    QFETCH(QString, expectedName);
    const auto profile = std::make_shared<TempProfile>();

    const QString path = waitForTask(saveWindowsReport(report(title), saveContext(profile)));

    QCOMPARE(path, nativePath(profile->reports(), expectedName));
    QCOMPARE(fileContents(path), QByteArray("<p>r</p>"));
    // A single entry also shows that the save leaves no other file behind in the folder.
    QCOMPARE(folderEntries(profile->reports()), QStringList{expectedName});
}

void TestReportSaver::writesTheHtmlExactly_data()
{
    QTest::addColumn<QJsonValue>("html");
    QTest::addColumn<QByteArray>("expected");

    // The HTML is written as UTF-8 exactly as given: no trimming and no byte-order mark. A lone
    // surrogate becomes the three bytes of the replacement character, and a missing html gives an
    // empty file.
    QTest::newRow("white space at the ends stays")
        << QJsonValue("\n\n  <html><title>T</title>Grüße</html> \t\n")
        << QByteArray("\n\n  <html><title>T</title>Gr\xc3\xbc\xc3\x9f" "e</html> \t\n");
    QTest::newRow("no byte-order mark") << QJsonValue("x") << QByteArray("x");
    QTest::newRow("lone surrogate") << QJsonValue(QStringLiteral("a") + QChar(0xDC00)) << QByteArray("a\xef\xbf\xbd");
    QTest::newRow("missing html") << QJsonValue(QJsonValue::Undefined) << QByteArray();
}

void TestReportSaver::writesTheHtmlExactly()
{
    QFETCH(QJsonValue, html);
    QFETCH(QByteArray, expected);
    const auto profile = std::make_shared<TempProfile>();
    // This message has no type field, and the save is still expected to succeed.
    QJsonObject message{{"title", "T"}};
    if (!html.isUndefined())
        message.insert(QStringLiteral("html"), html);

    const QString path = waitForTask(saveWindowsReport(message, saveContext(profile)));

    QCOMPARE(fileContents(path), expected);
}

void TestReportSaver::twoReportsInOneMillisecondKeepBoth()
{
    const auto profile = std::make_shared<TempProfile>();
    const SaveContext context = saveContext(profile);

    // Both saves start before either is awaited, so they want the same name. The second gets the
    // _2 suffix and neither overwrites the other.
    auto first = saveWindowsReport(report("Sales Report", QStringLiteral("first")), context);
    auto second = saveWindowsReport(report("Sales Report", QStringLiteral("second")), context);
    const QString firstPath = waitForTask(std::move(first));
    const QString secondPath = waitForTask(std::move(second));

    QVERIFY(firstPath != secondPath);
    QCOMPARE(fileContents(firstPath), QByteArray("first"));
    QCOMPARE(fileContents(secondPath), QByteArray("second"));
    QCOMPARE(folderEntries(profile->reports()),
             (QStringList{"Sales Report_1767225600000.html", "Sales Report_1767225600000_2.html"}));
}

void TestReportSaver::reportFolderIsPrivateAndComesBack()
{
    const auto profile = std::make_shared<TempProfile>();
    const QString first = waitForTask(saveWindowsReport(report("A"), saveContext(profile)));
#ifdef Q_OS_UNIX
    // lstat reads each folder itself rather than a link target. Both the product folder under the
    // temporary folder and the reports folder must have mode 0700, owner-only.
    for (const QString &folder : {QDir(profile->temporary()).filePath(QStringLiteral("Kelvra ERP")), profile->reports()}) {
        struct stat status {};
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0700));
    }
#endif
    // Removing the reports folder also removes the first file, so the next save recreates the
    // folder and reuses the same name.
    QVERIFY(QDir(profile->reports()).removeRecursively());

    const QString second = waitForTask(saveWindowsReport(report("A"), saveContext(profile)));
    QCOMPARE(second, first);
    QCOMPARE(fileContents(second), QByteArray("<p>r</p>"));
}

void TestReportSaver::refusesAFolderPlantedByOthers_data()
{
    QTest::addColumn<QString>("planted"); // relative to the temporary folder
    QTest::addColumn<QString>("kind");

    QTest::newRow("product folder is a link") << "Kelvra ERP" << "link";
    QTest::newRow("reports folder is a link") << "Kelvra ERP/Reports" << "link";
    QTest::newRow("product folder of another user") << "Kelvra ERP" << "foreign";
    QTest::newRow("reports folder of another user") << "Kelvra ERP/Reports" << "foreign";
    QTest::newRow("a file as the reports folder") << "Kelvra ERP/Reports" << "file";
}

void TestReportSaver::refusesAFolderPlantedByOthers()
{
#ifdef Q_OS_UNIX
    // Plants a link to an empty folder elsewhere, a folder owned by another user, or a plain file.
    // The save must then throw a FileSystemError whose path and message name the planted path in
    // native form, and must write nothing in either place.
    QFETCH(QString, planted);
    QFETCH(QString, kind);
    const auto profile = std::make_shared<TempProfile>();
    const QDir temporary(profile->temporary());
    const QString plantedPath = temporary.filePath(planted);
    const QString elsewhere = QDir(profile->profile()).filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    // The planted entry's parent is made first; for the nested rows that parent is the product
    // folder.
    QVERIFY(QDir().mkpath(QFileInfo(plantedPath).path()));
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, plantedPath));
    } else if (kind == QLatin1String("foreign")) {
        if (::geteuid() != 0)
            QSKIP("making a folder of another user needs root");
        QVERIFY(QDir().mkpath(plantedPath));
        // Gives the folder an owner and group other than root, which is the running user in this
        // branch.
        QCOMPARE(::chown(QFile::encodeName(plantedPath).constData(), 65534, 65534), 0);
    } else {
        QFile file(plantedPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    try {
        waitForTask(saveWindowsReport(report("A"), saveContext(profile)));
        QFAIL("the report went into a planted folder");
    } catch (const FileSystemError &error) {
        QCOMPARE(error.path(), QDir::toNativeSeparators(plantedPath));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(plantedPath)), qPrintable(error.message()));
    }
    // An empty elsewhere shows that the link was not followed.
    QCOMPARE(folderEntries(elsewhere), QStringList());
    if (QFileInfo(plantedPath).isDir())
        QCOMPARE(folderEntries(plantedPath), QStringList());
#else
    QSKIP("a shared temporary folder is a Unix concern");
#endif
}

void TestReportSaver::linkAtTheReportNameIsNotFollowed()
{
#ifdef Q_OS_UNIX
    const auto profile = std::make_shared<TempProfile>();
    // The first save creates the report folders, so a link can be placed where the next name will
    // land.
    waitForTask(saveWindowsReport(report("setup"), saveContext(profile))); // creates the folder
    const QString target = QDir(profile->profile()).filePath(QStringLiteral("victim"));
    QFile victim(target);
    QVERIFY(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // The link has exactly the name the next save of A would take.
    QVERIFY(QFile::link(target, QDir(profile->reports()).filePath(QStringLiteral("A_1767225600000.html"))));

    const QString path = waitForTask(saveWindowsReport(report("A"), saveContext(profile)));

    // The save steps past the link to the _2 name, and the file the link points to keeps its
    // content.
    QCOMPARE(path, nativePath(profile->reports(), QStringLiteral("A_1767225600000_2.html")));
    QCOMPARE(fileContents(path), QByteArray("<p>r</p>"));
    QCOMPARE(fileContents(target), QByteArray("keep"));
#else
    QSKIP("links are a Unix concern here");
#endif
}

QTEST_GUILESS_MAIN(TestReportSaver)
#include "test_report_saver.moc"
