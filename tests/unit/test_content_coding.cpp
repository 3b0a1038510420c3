/*
 * Tests the download content coding: decodeBase64Strict on valid and invalid text, encodeUtf8 on
 * UTF-16 edge cases, and decodeDownloadBytes choosing between them by the message's "encoding"
 * member. Invalid Base64 must throw a Failure whose message starts with a fixed prefix and names
 * the reason. Lone surrogates must turn into one fixed three-byte sequence rather than fail. Large
 * inputs are included so the code paths for big buffers are covered too.
 */
#include "actions/content_coding.h"
#include "actions/download_saver.h"
#include "platform/failure.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

using namespace kelvra;

namespace {

// A high surrogate with no low one after it, for building ill-formed UTF-16.
QString loneHigh()
{
    return QString(QChar(0xD83D));
}

// A low surrogate on its own, which no high one precedes.
QString loneLow()
{
    return QString(QChar(0xDCC4));
}

} // namespace

class TestContentCoding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesValidBase64_data();
    void decodesValidBase64();
    void decodesEveryByteValueAndLength();
    void rejectsInvalidBase64_data();
    void rejectsInvalidBase64();
    void encodesUtf8_data();
    void encodesUtf8();
    void downloadBytesFollowEncoding_data();
    void downloadBytesFollowEncoding();
    void downloadBytesFailOnBadBase64();
};

void TestContentCoding::decodesValidBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Empty text decodes to empty bytes without throwing.
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("two pads") << QStringLiteral("QQ==") << QByteArray("A");
    QTest::newRow("one pad") << QStringLiteral("QUI=") << QByteArray("AB");
    QTest::newRow("no pad") << QStringLiteral("QUJD") << QByteArray("ABC");
    QTest::newRow("several quads") << QStringLiteral("SGVsbG8sIHdvcmxkIQ==") << QByteArray("Hello, world!");
    // Exercises the two symbols of the standard alphabet, which the URL-safe one replaces.
    QTest::newRow("plus and slash") << QStringLiteral("+/+/") << QByteArray::fromHex("fbffbf");
    QTest::newRow("zero bytes") << QStringLiteral("AAAA") << QByteArray(3, '\0');
    // The unused low bits of the last character need not be zero, so "QR==" decodes like "QQ==".
    QTest::newRow("non-zero pad bits accepted") << QStringLiteral("QR==") << QByteArray("A");
}

void TestContentCoding::decodesValidBase64()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(decodeBase64Strict(text), expected);
}

void TestContentCoding::decodesEveryByteValueAndLength()
{
    // Every length up to a few blocks, so each path through the loops (pairs of quads, a single
    // quad, the final quad with 0, 1 or 2 pads) meets every byte value.
    QByteArray all(256, Qt::Uninitialized);
    // The 256 byte values in order, so each slice of it is a run of distinct values.
    for (int value = 0; value < 256; ++value)
        all[value] = char(value);
    QRandomGenerator random(7);
    for (int length = 0; length <= 64; ++length) {
        // A window of the table starting at length % 200. For length 64 that is the bytes 64 to
        // 127.
        QByteArray bytes = all.mid(length % 200, length);
        while (bytes.size() < length)
            bytes.append(char(random.bounded(256)));
        const QString text = QString::fromLatin1(bytes.toBase64());
        QCOMPARE(decodeBase64Strict(text), bytes);
    }
    // 41 copies give 10496 bytes, which is 3498 whole triples plus 2 bytes, so the text ends with
    // one pad.
    const QString longText = QString::fromLatin1(all.repeated(41).toBase64());
    QCOMPARE(decodeBase64Strict(longText), all.repeated(41));

    // Large enough for the output to be placed in huge pages.
    QByteArray large(9 * 1024 * 1024 + 1, Qt::Uninitialized);
    // Fills size / 4 whole 32-bit words from the seeded generator, so the data repeats from run to
    // run.
    random.fillRange(reinterpret_cast<quint32 *>(large.data()), large.size() / 4);
    QCOMPARE(decodeBase64Strict(QString::fromLatin1(large.toBase64())), large);
    // Each of the 3 * 1024 * 1024 copies of U+00FC takes two UTF-8 bytes, and the trailing lone
    // high surrogate adds the same three bytes the lone-surrogate rows expect.
    const QString largeText = QString(3 * 1024 * 1024, QChar(0x00FC)) + QChar(0xD800);
    QCOMPARE(encodeUtf8(largeText), QByteArray("\xc3\xbc").repeated(3 * 1024 * 1024) + "\xef\xbf\xbd");
}

void TestContentCoding::rejectsInvalidBase64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");

    // Lengths that are not a multiple of four are rejected even where the missing padding could be
    // inferred.
    QTest::newRow("unpadded") << QStringLiteral("QUI") << QStringLiteral("multiple of four");
    QTest::newRow("one character") << QStringLiteral("Q") << QStringLiteral("multiple of four");
    QTest::newRow("five characters") << QStringLiteral("QUJDR") << QStringLiteral("multiple of four");
    // Padding is accepted only as the last one or two characters of the final quad, so a quad of
    // only pads also fails.
    QTest::newRow("pad in the middle") << QStringLiteral("QQ==QUJD") << QStringLiteral("not at the end");
    QTest::newRow("three pads") << QStringLiteral("Q===") << QStringLiteral("not at the end");
    QTest::newRow("only pads") << QStringLiteral("====") << QStringLiteral("not at the end");
    QTest::newRow("pad then letter") << QStringLiteral("QQ=A") << QStringLiteral("not at the end");
    // Blanks and line breaks are outside the alphabet, so wrapped text fails.
    QTest::newRow("blank") << QStringLiteral("QU I") << QStringLiteral("alphabet");
    QTest::newRow("line break in a long text") << QStringLiteral("QUJDQUJD\nUJDQUJDQUJ=") << QStringLiteral("alphabet");
    QTest::newRow("trailing line break") << QStringLiteral("QUJDQUJ\n") << QStringLiteral("alphabet");
    QTest::newRow("URL-safe minus") << QStringLiteral("-_-_") << QStringLiteral("alphabet");
    // U+0141 has low byte 0x41, the code of 'A', so a decoder that cut characters down to one byte
    // would accept it. It must be rejected.
    QTest::newRow("character past Latin-1 aliasing 'A'") << (QString(QChar(0x0141)) + QStringLiteral("AAA"))
                                                         << QStringLiteral("alphabet");
    QTest::newRow("Latin-1 letter") << QStringLiteral("QUJ\u00E9") << QStringLiteral("alphabet");
    // The '*' sits at index 4002, after 4000 'A's and then "AA", and the message must name that
    // position.
    QTest::newRow("bad character deep in a long text")
        << (QString(4000, QLatin1Char('A')) + QStringLiteral("AA*A") + QString(4000, QLatin1Char('A')))
        << QStringLiteral("position 4002");
}

void TestContentCoding::rejectsInvalidBase64()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    // A row passes only on a Failure with the fixed prefix that contains the row's reason. Other
    // exception types are not caught here.
    try {
        decodeBase64Strict(text);
        QFAIL("invalid Base64 was accepted");
    } catch (const Failure &failure) {
        QVERIFY2(failure.message().startsWith(QLatin1String("The download's content is not valid Base64: ")),
                 qPrintable(failure.message()));
        QVERIFY2(failure.message().contains(reason), qPrintable(failure.message()));
    }
}

void TestContentCoding::encodesUtf8_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("Grüße is seven bytes") << QStringLiteral("Grüße") << QByteArray::fromHex("4772c3bcc39f65");
    QTest::newRow("empty") << QString() << QByteArray();
    // No byte-order mark is added, but one already in the text is encoded like any other
    // character.
    QTest::newRow("no byte-order mark added") << QStringLiteral("a") << QByteArray("a");
    QTest::newRow("BOM in the text stays") << QStringLiteral("\uFEFFa") << QByteArray::fromHex("efbbbf61");
    QTest::newRow("NUL kept") << QString(QChar(0)) << QByteArray(1, '\0');
    // Code points at the edges of the one-, two- and three-byte ranges.
    QTest::newRow("two-byte edge") << QStringLiteral("\u007F\u0080\u07FF") << QByteArray::fromHex("7fc280dfbf");
    QTest::newRow("three-byte edge") << QStringLiteral("\u0800\uFFFF") << QByteArray::fromHex("e0a080efbfbf");
    QTest::newRow("surrogate pair") << QStringLiteral("📄") << QByteArray::fromHex("f09f9384");
    // An unpaired high surrogate becomes one three-byte sequence, and the character after it is
    // kept.
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + loneHigh() + QStringLiteral("b"))
                                         << QByteArray::fromHex("61efbfbd62");
    QTest::newRow("lone low surrogate") << loneLow() << QByteArray::fromHex("efbfbd");
    QTest::newRow("high at the end") << (QStringLiteral("a") + loneHigh()) << QByteArray::fromHex("61efbfbd");
    // A low before a high forms no pair, so each is replaced on its own.
    QTest::newRow("pair reversed is two lone ones") << (loneLow() + loneHigh())
                                                    << QByteArray::fromHex("efbfbdefbfbd");
    // The first high is replaced, then the second high pairs with the low into one four-byte
    // character, so an unpaired high never swallows the next unit.
    QTest::newRow("two highs then a low") << (loneHigh() + loneHigh() + loneLow())
                                          << QByteArray::fromHex("efbfbdf09f9384");
}

void TestContentCoding::encodesUtf8()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodeUtf8(text), expected);
}

void TestContentCoding::downloadBytesFollowEncoding_data()
{
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QByteArray>("expected");

    // Only the exact lower-case "base64" selects Base64. Any other value, including a missing or
    // null one, means UTF-8 of the text.
    QTest::newRow("base64") << QJsonObject{{"encoding", "base64"}, {"content", "R3LDvMOfZQ=="}}
                            << QByteArray("Gr\xc3\xbc\xc3\x9f" "e");
    QTest::newRow("utf8") << QJsonObject{{"encoding", "utf8"}, {"content", "Grüße"}}
                          << QByteArray::fromHex("4772c3bcc39f65");
    QTest::newRow("no encoding is UTF-8") << QJsonObject{{"content", "QUJD"}} << QByteArray("QUJD");
    QTest::newRow("upper-case BASE64 is UTF-8") << QJsonObject{{"encoding", "BASE64"}, {"content", "QUJD"}}
                                                << QByteArray("QUJD");
    QTest::newRow("blank after base64 is UTF-8") << QJsonObject{{"encoding", "base64 "}, {"content", "QUJD"}}
                                                 << QByteArray("QUJD");
    QTest::newRow("null encoding is UTF-8") << QJsonObject{{"encoding", QJsonValue::Null}, {"content", "QUJD"}}
                                            << QByteArray("QUJD");
    // Base64 with missing or empty content yields no bytes instead of failing.
    QTest::newRow("base64 without content") << QJsonObject{{"encoding", "base64"}} << QByteArray();
    QTest::newRow("base64 empty content") << QJsonObject{{"encoding", "base64"}, {"content", ""}} << QByteArray();
    QTest::newRow("utf8 null content") << QJsonObject{{"content", QJsonValue::Null}} << QByteArray();
    // Non-string content is encoded as its JSON text, so 12.5 becomes "12.5".
    QTest::newRow("number content as its JSON text") << QJsonObject{{"content", 12.5}} << QByteArray("12.5");
    QTest::newRow("lone surrogate") << QJsonObject{{"content", QStringLiteral("x") + loneHigh()}}
                                    << QByteArray::fromHex("78efbfbd");
}

void TestContentCoding::downloadBytesFollowEncoding()
{
    QFETCH(QJsonObject, message);
    QFETCH(QByteArray, expected);
    QCOMPARE(decodeDownloadBytes(message), expected);
}

void TestContentCoding::downloadBytesFailOnBadBase64()
{
    // "QUI" has three characters, not a multiple of four, so decodeDownloadBytes passes the Base64
    // Failure on.
    const QJsonObject message{{"encoding", "base64"}, {"content", "QUI"}};
    QVERIFY_THROWS_EXCEPTION(Failure, decodeDownloadBytes(message));
}

QTEST_GUILESS_MAIN(TestContentCoding)
#include "test_content_coding.moc"
