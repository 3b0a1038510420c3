// The real program asks before anything leaves for the browser: links, window.open and pop-up
// reports reach the (stubbed) opener only after "Open browser"; "Cancel" and Escape lead to
// nothing at all.
#include "support/shell_scenario.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using kelvra::test::ShellScenario;

namespace {

// The report that popup-report.html writes into its pop-up, as UTF-8.
QByteArray demoReportHtml()
{
    return QByteArray("<!doctype html><html><head><meta charset=\"utf-8\"><title>Stock report <small>May 2026</small></title></head>\n"
                      "<body><h1>Stock report</h1><table border=\"1\">\n"
                      "<tr><th>Item</th><th>On hand</th></tr>\n"
                      "<tr><td>Steel bolts</td><td>1200</td></tr>\n"
                      "<tr><td>W\xC3\xA4scheklammer</td><td>75</td></tr>\n"
                      "</table></body></html>");
}

const QString openBrowser = QStringLiteral("Tab Return");
const QString cancel = QStringLiteral("Return");
const QString escape = QStringLiteral("Escape");

} // namespace

class ExternalOpenTest : public QObject {
    Q_OBJECT

private:
    // Launches the page, clicks its target, waits for the confirmation and answers it by keys.
    // Empty on success, else what went wrong.
    QString answerConfirmation(ShellScenario &scenario, const QByteArray &startPage, const QString &keys,
                               const QString &screenshotName)
    {
        QString failure = scenario.launch(startPage);
        if (failure.isEmpty())
            failure = scenario.waitForTarget();
        if (!failure.isEmpty())
            return failure;
        scenario.clickCentre();
        if (!ShellScenario::waitUntil([&scenario] { return scenario.dialogShows(); }, 20000))
            return QStringLiteral("no confirmation showed");
        if (!screenshotName.isEmpty()) {
            // Past the opening animation, so the picture shows the settled dialog.
            QTest::qWait(500);
            scenario.saveScreenshot(screenshotName);
        }
        scenario.pressKeys(keys);
        if (!ShellScenario::waitUntil([&scenario] { return scenario.pageShowsUndimmed(); }, 10000))
            return QStringLiteral("the confirmation did not close on ") + keys;
        return {};
    }

    // After a declined confirmation: no opener call, no notice, no file; checked over a while,
    // since a wrong action would come some time after the dialog closed.
    void verifyNothingHappens(ShellScenario &scenario)
    {
        const bool stayedQuiet = !ShellScenario::waitUntil(
            [&scenario] { return !scenario.openerCalls().isEmpty() || scenario.noticeShows(); }, 3000);
        QVERIFY2(stayedQuiet, qPrintable(scenario.openerCalls().join(QLatin1Char('\n'))));
        QCOMPARE(ShellScenario::filesIn(scenario.downloadsFolder()), QStringList());
        QCOMPARE(ShellScenario::filesIn(scenario.reportsFolder()), QStringList());
    }

    static bool builtForLoopback()
    {
        return QStringLiteral(KELVRA_START_URL).startsWith(QLatin1String("http://127.0.0.1:"));
    }

private Q_SLOTS:
    void linkOpensOnlyAfterConfirmation_data()
    {
        QTest::addColumn<QByteArray>("startPage");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("opened");

        const QByteArray posted = ShellScenario::postingPage(
            "{type: 'openExternalUrl', url: '  https://example.com/kelvra-e2e/posted?x=1#part  ', title: ' Posted link '}");
        const QByteArray blankLink =
            ShellScenario::demoFeaturePage(QStringLiteral("blank-link.html"), QStringLiteral("blank-link"));
        const QByteArray windowOpen =
            ShellScenario::demoFeaturePage(QStringLiteral("window-open.html"), QStringLiteral("window-open"));

        QTest::newRow("posted https address, Open browser")
            << posted << openBrowser << QStringLiteral("https://example.com/kelvra-e2e/posted?x=1#part");
        QTest::newRow("posted https address, Cancel") << posted << cancel << QString();
        QTest::newRow("posted https address, Escape") << posted << escape << QString();
        QTest::newRow("_blank link, Open browser")
            << blankLink << openBrowser << QStringLiteral("https://example.com/kelvra-demo/blank-link");
        QTest::newRow("_blank link, Cancel") << blankLink << cancel << QString();
        QTest::newRow("window.open with an address, Open browser")
            << windowOpen << openBrowser << QStringLiteral("https://example.com/kelvra-demo/window-open");
        QTest::newRow("window.open with an address, Escape") << windowOpen << escape << QString();
    }

    void linkOpensOnlyAfterConfirmation()
    {
        QFETCH(QByteArray, startPage);
        QFETCH(QString, keys);
        QFETCH(QString, opened);
        if (!builtForLoopback())
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");

        ShellScenario scenario;
        const bool first = QTest::currentDataTag() == QLatin1String("posted https address, Open browser");
        const QString failure = answerConfirmation(scenario, startPage, keys,
                                                   first ? QStringLiteral("confirmation_link") : QString());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        if (opened.isEmpty()) {
            verifyNothingHappens(scenario);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(scenario.openerCalls(), QStringList{opened}, 20000);
        // Nothing stays inside the shell: no file, and the opener was asked once only.
        QTest::qWait(1000);
        QCOMPARE(scenario.openerCalls(), QStringList{opened});
        QCOMPARE(ShellScenario::filesIn(scenario.downloadsFolder()), QStringList());
    }

    void popupReportIsSavedAndOpenedOnlyAfterConfirmation_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("saved");

        QTest::newRow("Open browser") << openBrowser << true;
        QTest::newRow("Cancel") << cancel << false;
        QTest::newRow("Escape") << escape << false;
    }

    void popupReportIsSavedAndOpenedOnlyAfterConfirmation()
    {
        QFETCH(QString, keys);
        QFETCH(bool, saved);
        if (!builtForLoopback())
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");

        ShellScenario scenario;
        const QString failure = answerConfirmation(
            scenario, ShellScenario::demoFeaturePage(QStringLiteral("popup-report.html"), QStringLiteral("popup-report")),
            keys, saved ? QStringLiteral("confirmation_report") : QString());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));

        if (!saved) {
            verifyNothingHappens(scenario);
            return;
        }
        // The placeholder never asked; the one report did, and after "Open browser" it is in
        // the report folder, unchanged, and the opener got its path.
        QTRY_COMPARE_WITH_TIMEOUT(scenario.openerCalls().size(), 1, 20000);
        const QStringList reports = ShellScenario::filesIn(scenario.reportsFolder());
        QCOMPARE(reports.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^Stock report May 2026_\\d+\\.html$")).match(reports.first()).hasMatch(),
                 qPrintable(reports.first()));
        const QString path = QDir(scenario.reportsFolder()).filePath(reports.first());
        QCOMPARE(scenario.openerCalls(), QStringList{path});
        QCOMPARE(ShellScenario::readFile(path), demoReportHtml());
        // No second confirmation follows for the same report.
        QVERIFY(!ShellScenario::waitUntil([&scenario] { return scenario.dialogShows(); }, 2000));
    }
};

QTEST_MAIN(ExternalOpenTest)
#include "test_external_open.moc"
