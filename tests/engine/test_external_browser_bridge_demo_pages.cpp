// The demo app's pages that open windows, driven in a real page: each action yields exactly
// the external message the demo promises, and the report page never sends its placeholder.

#include "support/bridge_page_harness.h"
#include "support/demo_feature_page.h"

#include <QtTest>

#include <memory>

using kelvra::test::BridgePageHarness;
using kelvra::test::demoFeaturePage;
using kelvra::test::kEngineWaitMs;

class TestExternalBrowserBridgeDemoPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { harness_ = std::make_unique<BridgePageHarness>(); }
    void cleanupTestCase() { harness_.reset(); }

    void demoOpensAddress_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("elementId");
        QTest::addColumn<QString>("expected");

        QTest::newRow("_blank link")
            << QStringLiteral("blank-link.html") << QStringLiteral("blank-link")
            << QStringLiteral("ExternalBrowser {\"type\":\"openExternalUrl\",\"url\":\"https://example.com/kelvra-demo/"
                              "blank-link\",\"title\":\"Open the handbook\"}");
        QTest::newRow("window.open")
            << QStringLiteral("window-open.html") << QStringLiteral("window-open")
            << QStringLiteral("ExternalBrowser {\"type\":\"openExternalUrl\",\"url\":\"https://example.com/kelvra-demo/"
                              "window-open\",\"title\":\"Kelvra help\"}");
    }

    void demoOpensAddress()
    {
        QFETCH(QString, page);
        QFETCH(QString, elementId);
        QFETCH(QString, expected);

        QVERIFY(harness_->load(demoFeaturePage(page)));
        harness_->evaluate(QStringLiteral("document.getElementById('%1').click()").arg(elementId));
        QCOMPARE(harness_->posted(), QStringList{expected});
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
    }

    void demoReportSkipsPlaceholder()
    {
        QVERIFY(harness_->load(demoFeaturePage(QStringLiteral("popup-report.html"))));
        harness_->evaluate(QStringLiteral("document.getElementById('popup-report').click()"));
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted().size(), 1, kEngineWaitMs);
        const QString prefix = QStringLiteral("ExternalBrowser ");
        const QString posted = harness_->posted().first();
        QVERIFY2(posted.startsWith(prefix), qPrintable(posted));
        const QJsonObject record = QJsonDocument::fromJson(posted.mid(prefix.size()).toUtf8()).object();
        QCOMPARE(record.value(u"type").toString(), QStringLiteral("openExternalHtml"));
        QCOMPARE(record.value(u"title").toString(), QStringLiteral("Stock report May 2026"));
        const QString html = record.value(u"html").toString();
        QVERIFY2(html.startsWith(QStringLiteral("<!doctype html>")) && html.contains(QStringLiteral("W\u00e4scheklammer"))
                     && !html.contains(QStringLiteral("Loading")),
                 qPrintable(html));
        // The print after the report restarted the delay; nothing further may follow it.
        QTest::qWait(500);
        QCOMPARE(harness_->posted().size(), 1);
    }

private:
    std::unique_ptr<BridgePageHarness> harness_;
};

QTEST_MAIN(TestExternalBrowserBridgeDemoPages)
#include "test_external_browser_bridge_demo_pages.moc"
