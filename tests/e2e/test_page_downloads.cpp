// The real program saves what the demo pages build or post as downloads: byte for byte into the
// Downloads folder of a temporary profile, with a notice, and never over an existing file.
#include "support/shell_scenario.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using kelvra::test::ShellScenario;

namespace {

QByteArray allByteValues()
{
    QByteArray bytes(256, '\0');
    // char(value) keeps the low eight bits, so index i holds byte value i even where char is
    // signed.
    for (int value = 0; value < 256; ++value)
        bytes[value] = char(value);
    return bytes;
}

} // namespace

// Each test launches the program through ShellScenario on a start page, waits for its target,
// clicks the centre of the page and then checks exactly what the temporary profile's Downloads
// folder holds.
class PageDownloadsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the start page, the name the file must be saved under and its exact expected
    // bytes; non-ASCII text is written as UTF-8 byte escapes so the comparison is on raw bytes.
    void featureDownloadLandsByteForByte_data()
    {
        QTest::addColumn<QByteArray>("startPage");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("bytes");

        QTest::newRow("blob link, text")
            << ShellScenario::demoFeaturePage(QStringLiteral("download-blob.html"), QStringLiteral("blob-download"))
            << QStringLiteral("kelvra-demo-blob.csv")
            << QByteArray("id,item,amount\r\n1,Steel bolts,12.50\r\n2,W\xC3\xA4scheklammer,3.20\r\n");
        QTest::newRow("blob link, click on inner element, all byte values")
            << ShellScenario::demoFeaturePage(QStringLiteral("download-blob.html"), QStringLiteral("blob-binary"))
            << QStringLiteral("kelvra-demo-bytes.bin") << allByteValues();
        QTest::newRow("data link")
            << ShellScenario::demoFeaturePage(QStringLiteral("download-data.html"), QStringLiteral("data-download"))
            << QStringLiteral("kelvra-demo-data.txt") << QByteArray("Kelvra demo data link\nGr\xC3\xBC\xC3\x9F" "e\n");
        QTest::newRow("script download, text")
            << ShellScenario::demoFeaturePage(QStringLiteral("download-script.html"), QStringLiteral("script-download"))
            << QStringLiteral("kelvra-demo-script.txt")
            << QByteArray("Kelvra demo script download\n\xC3\x9C" "bersicht 2026\n");
        QTest::newRow("script download, base64")
            << ShellScenario::demoFeaturePage(QStringLiteral("download-script.html"), QStringLiteral("script-download-base64"))
            << QStringLiteral("kelvra-demo-script.bin") << QByteArray("\x00\x01\x02\xFD\xFE\xFFKelvra", 12);
        QTest::newRow("posted object with an unsafe name")
            << ShellScenario::postingPage("{type: 'download', fileName: ' a<b>:c.txt ', content: 'posted \\u00e9', encoding: 'utf8'}")
            << QStringLiteral("a_b__c.txt") << QByteArray("posted \xC3\xA9");
        // The record is posted as JSON text rather than as an object, and empty base64 content
        // must still produce a file, one of zero bytes.
        QTest::newRow("posted JSON text, empty base64 content")
            << ShellScenario::postingPage("JSON.stringify({type: 'download', fileName: 'empty.bin', content: '', encoding: 'base64'})")
            << QStringLiteral("empty.bin") << QByteArray();
    }

    void featureDownloadLandsByteForByte()
    {
        QFETCH(QByteArray, startPage);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, bytes);

        ShellScenario scenario;
        const QString launched = scenario.launch(startPage);
        // launch returns an empty string on success; a message naming a remote start address means
        // this build cannot run against the loopback pages, so the row is skipped instead of
        // failed.
        if (launched.contains(QStringLiteral("remote start address")))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        // waitForTarget follows the same convention: an empty string means the page is ready to be
        // clicked.
        const QString ready = scenario.waitForTarget();
        QVERIFY2(ready.isEmpty(), qPrintable(ready));

        scenario.clickCentre();
        const QString path = QDir(scenario.downloadsFolder()).filePath(fileName);
        // The click is what starts the download; the file is then polled for up to 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 20000);
        // The file appears under its final name only once it is complete.
        QCOMPARE(ShellScenario::readFile(path), bytes);
        QTRY_VERIFY_WITH_TIMEOUT(scenario.noticeShows(), 10000);
        // Only one row saves a screenshot, so a run leaves a single image of the success notice.
        if (QTest::currentDataTag() == QLatin1String("blob link, text"))
            scenario.saveScreenshot(QStringLiteral("notice_downloaded"));
        // Nothing but the file is left in the folder: no temporary files, no second copy.
        QCOMPARE(ShellScenario::filesIn(scenario.downloadsFolder()), QStringList{fileName});
        // Downloads must not reach the opener; on failure the calls it did get are printed one per
        // line.
        QVERIFY2(scenario.openerCalls().isEmpty(), qPrintable(scenario.openerCalls().join(QLatin1Char('\n'))));
    }

    // A file is planted under the name the demo saves to, then the same download is run twice;
    // both saves must go to new timestamped names and leave the planted file unchanged.
    void takenNameGetsAStampedNameAndTheOldFileStays()
    {
        ShellScenario scenario;
        const QString planted = QDir(scenario.downloadsFolder()).filePath(QStringLiteral("kelvra-demo-blob.csv"));
        // The profile's Downloads folder does not exist before launch, so it is created here to
        // plant the file.
        QVERIFY(QDir().mkpath(scenario.downloadsFolder()));
        {
            QFile file(planted);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("planted by the user");
        }
        // The time is taken before launch, so any stamp the program writes must lie between this
        // value and the one read after both saves.
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QString launched = scenario.launch(
            ShellScenario::demoFeaturePage(QStringLiteral("download-blob.html"), QStringLiteral("blob-download")));
        if (launched.contains(QStringLiteral("remote start address")))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString ready = scenario.waitForTarget();
        QVERIFY2(ready.isEmpty(), qPrintable(ready));

        // Two saves of the same name in a row: each gets its own stamped name.
        scenario.clickCentre();
        // The first save raises the count from the planted file alone to 2, and the second raises
        // it to 3; waiting on each count keeps the two clicks apart.
        QTRY_COMPARE_WITH_TIMEOUT(ShellScenario::filesIn(scenario.downloadsFolder()).size(), 2, 20000);
        scenario.clickCentre();
        QTRY_COMPARE_WITH_TIMEOUT(ShellScenario::filesIn(scenario.downloadsFolder()).size(), 3, 20000);
        const qint64 after = QDateTime::currentMSecsSinceEpoch();

        const QByteArray expected("id,item,amount\r\n1,Steel bolts,12.50\r\n2,W\xC3\xA4scheklammer,3.20\r\n");
        // A stamped name is the base name, an underscore, digits and .csv; for example
        // kelvra-demo-blob_123.csv gives the stamp 123.
        const QRegularExpression stamped(QStringLiteral("^kelvra-demo-blob_(\\d+)\\.csv$"));
        QList<qint64> stamps;
        for (const QString &name : ShellScenario::filesIn(scenario.downloadsFolder())) {
            // The planted file is skipped here and checked separately at the end.
            if (name == QLatin1String("kelvra-demo-blob.csv"))
                continue;
            const auto match = stamped.match(name);
            QVERIFY2(match.hasMatch(), qPrintable(name));
            const qint64 stamp = match.captured(1).toLongLong();
            // The stamp is compared with wall-clock milliseconds, so it must fall inside the
            // launch-to-finish window.
            QVERIFY2(stamp >= before && stamp <= after, qPrintable(name));
            stamps.append(stamp);
            QCOMPARE(ShellScenario::readFile(QDir(scenario.downloadsFolder()).filePath(name)), expected);
        }
        // Exactly two stamped copies must exist, and their stamps must differ so the second save
        // did not overwrite the first.
        QCOMPARE(stamps.size(), 2);
        QVERIFY(stamps.at(0) != stamps.at(1));
        QCOMPARE(ShellScenario::readFile(planted), QByteArray("planted by the user"));
    }

    void failedDownloadShowsANoticeAndWritesNothing()
    {
        // Base64 text that does not decode fails the save after the folder was made.
        ShellScenario scenario;
        const QString launched = scenario.launch(
            ShellScenario::postingPage("{type: 'download', fileName: 'broken.bin', content: 'QUI', encoding: 'base64'}"));
        if (launched.contains(QStringLiteral("remote start address")))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));
        const QString ready = scenario.waitForTarget();
        QVERIFY2(ready.isEmpty(), qPrintable(ready));

        scenario.clickCentre();
        // Here the notice reports the failure, and nothing may reach the folder, not even a
        // partial file.
        QTRY_VERIFY_WITH_TIMEOUT(scenario.noticeShows(), 20000);
        scenario.saveScreenshot(QStringLiteral("notice_action_failed"));
        QCOMPARE(ShellScenario::filesIn(scenario.downloadsFolder()), QStringList());
    }
};

QTEST_MAIN(PageDownloadsTest)
#include "test_page_downloads.moc"
