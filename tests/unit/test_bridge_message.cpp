/*
 * Checks memberText with a data-driven table. Each row's JSON is parsed with QJsonDocument, member
 * "m" is read with the default "fallback", and the text is compared with the expected column.
 */
#include "bridge/bridge_message.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace kelvra;

class TestBridgeMessage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void memberText_data();
    void memberText();
};

void TestBridgeMessage::memberText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");

    // Read as member "m" with the default "fallback".
    QTest::newRow("string unchanged") << QByteArray(R"({"m":"  a\tb  "})") << QStringLiteral("  a\tb  ");
    // An empty string stays empty text and is not replaced by the fallback, unlike an absent or
    // null member.
    QTest::newRow("empty string is not absent") << QByteArray(R"({"m":""})") << QString();
    QTest::newRow("absent") << QByteArray(R"({"other":1})") << QStringLiteral("fallback");
    QTest::newRow("null") << QByteArray(R"({"m":null})") << QStringLiteral("fallback");
    // Numbers and booleans become their JSON text rather than the fallback.
    QTest::newRow("integer") << QByteArray(R"({"m":42})") << QStringLiteral("42");
    QTest::newRow("negative fraction") << QByteArray(R"({"m":-1.5})") << QStringLiteral("-1.5");
    QTest::newRow("zero") << QByteArray(R"({"m":0})") << QStringLiteral("0");
    QTest::newRow("true") << QByteArray(R"({"m":true})") << QStringLiteral("true");
    QTest::newRow("false") << QByteArray(R"({"m":false})") << QStringLiteral("false");
    // Arrays and objects come back as compact JSON, so the spacing of the input is gone.
    QTest::newRow("array compact") << QByteArray(R"({"m":[1, "x" ,null]})") << QStringLiteral(R"([1,"x",null])");
    QTest::newRow("object compact") << QByteArray(R"({"m":{ "k" : [ ] }})") << QStringLiteral(R"({"k":[]})");
    QTest::newRow("duplicate key: last wins") << QByteArray(R"({"m":"first","m":"last"})") << QStringLiteral("last");
    // The escaped lone surrogate must survive as a single unpaired UTF-16 unit rather than being
    // replaced.
    QTest::newRow("escaped lone surrogate kept") << QByteArray(R"({"m":"a\ud800b"})")
                                                 << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"));
}

void TestBridgeMessage::memberText()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QJsonParseError error{};
    const QJsonObject message = QJsonDocument::fromJson(json, &error).object();
    // The parse must succeed first, so a failing row points at a bad fixture rather than a wrong
    // reading.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(kelvra::memberText(message, QStringLiteral("m"), QStringLiteral("fallback")), expected);
}

QTEST_GUILESS_MAIN(TestBridgeMessage)
#include "test_bridge_message.moc"
