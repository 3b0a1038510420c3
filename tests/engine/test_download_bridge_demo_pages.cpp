// The demo app's download pages, driven in a real page: each action yields exactly the
// download record whose content decodes to the bytes the demo promises.

#include "support/bridge_page_harness.h"
#include "support/demo_feature_page.h"

#include <QtTest>

#include <memory>

using kelvra::test::BridgePageHarness;
using kelvra::test::demoFeaturePage;
using kelvra::test::kEngineWaitMs;

class TestDownloadBridgeDemoPages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { harness_ = std::make_unique<BridgePageHarness>(); }
    void cleanupTestCase() { harness_.reset(); }

    void demoDownload_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QByteArray>("bytes");

        QByteArray allBytes(256, '\0');
        for (int value = 0; value < 256; ++value) {
            allBytes[value] = static_cast<char>(value);
        }
        QTest::newRow("blob csv") << QStringLiteral("download-blob.html")
                                  << QStringLiteral("document.getElementById('blob-download').click()")
                                  << QStringLiteral("kelvra-demo-blob.csv") << QStringLiteral("text/csv")
                                  << QStringLiteral("base64")
                                  << QByteArray("id,item,amount\r\n1,Steel bolts,12.50\r\n2,W\xc3\xa4scheklammer,3.20\r\n");
        QTest::newRow("blob bytes via inner span")
            << QStringLiteral("download-blob.html") << QStringLiteral("document.querySelector('#blob-binary span').click()")
            << QStringLiteral("kelvra-demo-bytes.bin") << QStringLiteral("application/octet-stream")
            << QStringLiteral("base64") << allBytes;
        QTest::newRow("data link") << QStringLiteral("download-data.html")
                                   << QStringLiteral("document.getElementById('data-download').click()")
                                   << QStringLiteral("kelvra-demo-data.txt") << QStringLiteral("text/plain")
                                   << QStringLiteral("base64") << QByteArray("Kelvra demo data link\nGr\xc3\xbc\xc3\x9f" "e\n");
        QTest::newRow("script text") << QStringLiteral("download-script.html")
                                     << QStringLiteral("document.getElementById('script-download').click()")
                                     << QStringLiteral("kelvra-demo-script.txt") << QStringLiteral("text/plain")
                                     << QStringLiteral("utf8")
                                     << QByteArray("Kelvra demo script download\n\xc3\x9c" "bersicht 2026\n");
        QTest::newRow("script base64") << QStringLiteral("download-script.html")
                                       << QStringLiteral("document.getElementById('script-download-base64').click()")
                                       << QStringLiteral("kelvra-demo-script.bin") << QStringLiteral("application/octet-stream")
                                       << QStringLiteral("base64") << QByteArray("\x00\x01\x02\xfd\xfe\xffKelvra", 12);
    }

    void demoDownload()
    {
        QFETCH(QString, page);
        QFETCH(QString, action);
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);

        QVERIFY(harness_->load(demoFeaturePage(page)));
        harness_->evaluate(action);
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted().size(), 1, kEngineWaitMs);
        const QString posted = harness_->posted().first();
        const QString prefix = QStringLiteral("NativeDownloads ");
        QVERIFY2(posted.startsWith(prefix), qPrintable(posted));
        const QJsonObject record = QJsonDocument::fromJson(posted.mid(prefix.size()).toUtf8()).object();
        QCOMPARE(record.keys().size(), 5);
        QCOMPARE(record.value(u"type").toString(), QStringLiteral("download"));
        QCOMPARE(record.value(u"fileName").toString(), fileName);
        QCOMPARE(record.value(u"mimeType").toString(), mimeType);
        QCOMPARE(record.value(u"encoding").toString(), encoding);
        const QString content = record.value(u"content").toString();
        if (encoding == QStringLiteral("base64")) {
            const auto decoded =
                QByteArray::fromBase64Encoding(content.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            QVERIFY(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok);
            QCOMPARE(decoded.decoded, bytes);
        } else {
            QCOMPARE(content.toUtf8(), bytes);
        }
    }

private:
    std::unique_ptr<BridgePageHarness> harness_;
};

QTEST_MAIN(TestDownloadBridgeDemoPages)
#include "test_download_bridge_demo_pages.moc"
