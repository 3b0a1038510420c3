/*
 * Checks isAllowedExternalUrl against a table of addresses, each with the answer it must give. The
 * rows show that only http and https pass, in any letter case, and only as absolute addresses.
 * Relative and network-path references, other schemes, malformed parts, raw blanks, tabs, angle
 * brackets and raw non-ASCII characters are refused, while percent-encoded non-ASCII passes.
 */
#include "actions/external_url.h"

#include <QTest>

using namespace kelvra;

class ExternalUrlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void allowsOnlyWebAddresses_data();
    void allowsOnlyWebAddresses();
};

void ExternalUrlTest::allowsOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("https") << "https://erp.kelvra.example/orders?id=7#top" << true;
    QTest::newRow("https in capitals") << "HTTPS://ERP.KELVRA.EXAMPLE/" << true;
    QTest::newRow("http mixed case") << "Http://example.com" << true;
    QTest::newRow("http with port and user") << "http://user@example.com:8080/a" << true;
    QTest::newRow("ftp") << "ftp://example.com/file.txt" << false;
    QTest::newRow("mailto") << "mailto:someone@example.com" << false;
    QTest::newRow("file") << "file:///C:/Windows/win.ini" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
    QTest::newRow("blob") << "blob:https://example.com/1234" << false;
    // The scheme must match in full; a scheme that merely starts with https is refused.
    QTest::newRow("scheme-like prefix") << "https-evil://example.com" << false;
    QTest::newRow("absolute path") << "/orders/7" << false;
    QTest::newRow("relative path") << "orders/7.html" << false;
    QTest::newRow("network-path reference") << "//example.com/a" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank inside host") << "https://exa mple.com/" << false;
    QTest::newRow("blank inside path") << "https://example.com/a b" << false;
    QTest::newRow("bad percent escape") << "https://example.com/%zz" << false;
    QTest::newRow("unclosed IPv6 host") << "http://[::1/" << false;
    QTest::newRow("port not a number") << "http://example.com:port/" << false;
    // Raw non-ASCII is refused in the host and in the path alike; compare the percent-encoded row
    // below, which passes.
    QTest::newRow("non-ASCII host") << QStringLiteral("https://ex\u00E4mple.com/") << false;
    QTest::newRow("non-ASCII path") << QStringLiteral("https://example.com/\u00E4") << false;
    QTest::newRow("percent-encoded non-ASCII") << "https://example.com/%C3%A4" << true;
    QTest::newRow("tab inside") << "https://example.com/\tx" << false;
    QTest::newRow("angle brackets") << "https://example.com/<x>" << false;
    QTest::newRow("scheme starting with digit") << "1http://example.com" << false;
}

void ExternalUrlTest::allowsOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, allowed);
    QCOMPARE(isAllowedExternalUrl(address), allowed);
}

// No application object is created, since the check needs no event loop.
QTEST_APPLESS_MAIN(ExternalUrlTest)
#include "test_external_url.moc"
