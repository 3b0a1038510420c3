/*
 * Decodes strict Base64 held in UTF-16 text into bytes, and encodes UTF-16 text as UTF-8. Both
 * functions size the output exactly before one pass fills it. The decoder reads quads through
 * tables built at compile time and tests one marker bit per pair of quads. On a bad quad it
 * rescans from that point to name the first offending character, then throws a Failure. Trailing
 * padding is handled by decoding the last quad with "A" in place of each "=" and writing only the
 * bytes the padding leaves.
 */
#include "actions/content_coding.h"

#include "platform/failure.h"

#include <array>
#include <cstring>

namespace kelvra {

namespace {

// Valid sextets fill at most the low 24 bits of a quad, so a set top byte can only come from an
// invalid or wide character.
constexpr quint32 invalidSextet = 0xFF000000u;

// One table per position in a quad, each holding the sextet already shifted into place, so a
// quad decodes with four loads and three ORs; any invalid character sets the top byte.
struct Base64Tables {
    // Position 0 is shifted by 18 bits, position 1 by 12, position 2 by 6 and position 3 by 0.
    std::array<quint32, 256> shifted[4];
};

// The standard alphabet: 'A'–'Z' give 0–25, 'a'–'z' give 26–51 ('a' is 26), '0'–'9' give 52–61,
// '+' gives 62 and '/' gives 63. Anything else gives -1.
constexpr int sextetOf(unsigned character)
{
    if (character >= 'A' && character <= 'Z')
        return int(character - 'A');
    if (character >= 'a' && character <= 'z')
        return int(character - 'a') + 26;
    if (character >= '0' && character <= '9')
        return int(character - '0') + 52;
    if (character == '+')
        return 62;
    if (character == '/')
        return 63;
    return -1;
}

constexpr Base64Tables makeTables()
{
    Base64Tables tables{};
    for (unsigned character = 0; character < 256; ++character) {
        const int sextet = sextetOf(character);
        for (int position = 0; position < 4; ++position) {
            // For "TWFu" the sextets 19, 22, 5 and 46 shift and OR to 0x4D616E, whose three bytes
            // are 0x4D, 0x61 and 0x6E.
            tables.shifted[position][character] =
                sextet < 0 ? invalidSextet : quint32(sextet) << (18 - 6 * position);
        }
    }
    return tables;
}

constexpr Base64Tables tables = makeTables();

inline quint32 decodeQuad(const char16_t *quad)
{
    // Characters above U+00FF must not alias a table entry.
    const quint32 wide = quint32(quad[0] | quad[1] | quad[2] | quad[3]) & 0xFF00u;
    // The high bits of every unit are ORed together and moved by 16 into the top byte, so a unit
    // above U+00FF marks the quad invalid even though its low byte indexes a valid entry.
    return tables.shifted[0][quad[0] & 0xFF] | tables.shifted[1][quad[1] & 0xFF]
         | tables.shifted[2][quad[2] & 0xFF] | tables.shifted[3][quad[3] & 0xFF] | (wide << 16);
}

[[noreturn]] void failBase64(const QString &reason)
{
    throw Failure(QStringLiteral("The download's content is not valid Base64: %1").arg(reason));
}

// Called once something is known to be wrong, to say what and where.
[[noreturn]] void explainBadCharacter(QStringView text, qsizetype from)
{
    // Reports the first "=" or the first character outside the alphabet, scanning from the given
    // position. If the scan finds neither, the generic message is thrown.
    for (qsizetype index = from; index < text.size(); ++index) {
        const char16_t unit = text[index].unicode();
        if (unit == u'=')
            failBase64(QStringLiteral("\"=\" at position %1 is not at the end.").arg(index));
        if (unit > 0xFF || sextetOf(unit) < 0)
            failBase64(QStringLiteral("the character U+%1 at position %2 is not in the Base64 alphabet.")
                           .arg(unsigned(unit), 4, 16, QLatin1Char('0'))
                           .arg(index));
    }
    failBase64(QStringLiteral("it does not decode."));
}

} // namespace

QByteArray decodeBase64Strict(QStringView text)
{
    const qsizetype length = text.size();
    // Empty input decodes to an empty array; other lengths must be multiples of four, so
    // input[length - 2] below is always in range.
    if (length == 0)
        return {};
    if (length % 4 != 0)
        failBase64(QStringLiteral("its length, %1, is not a multiple of four.").arg(length));

    const char16_t *input = text.utf16();
    const qsizetype quads = length / 4;
    const int padding = input[length - 1] == u'=' ? (input[length - 2] == u'=' ? 2 : 1) : 0;

    // Exact size: "TWE=" is one quad with one "=", which gives 3 - 1 = 2 bytes.
    QByteArray bytes(quads * 3 - padding, Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(bytes.data());

    // Every quad but the last is whole; two at a time keeps the check branch off the hot path.
    const qsizetype wholeQuads = quads - 1;
    qsizetype quad = 0;
    for (; quad + 2 <= wholeQuads; quad += 2) {
        const quint32 first = decodeQuad(input + quad * 4);
        const quint32 second = decodeQuad(input + quad * 4 + 4);
        // A single test covers both quads; on failure the explanation scans from the first of the
        // pair.
        if ((first | second) & invalidSextet)
            explainBadCharacter(text, quad * 4);
        output[0] = static_cast<unsigned char>(first >> 16);
        output[1] = static_cast<unsigned char>(first >> 8);
        output[2] = static_cast<unsigned char>(first);
        output[3] = static_cast<unsigned char>(second >> 16);
        output[4] = static_cast<unsigned char>(second >> 8);
        output[5] = static_cast<unsigned char>(second);
        output += 6;
    }
    for (; quad < wholeQuads; ++quad) {
        const quint32 value = decodeQuad(input + quad * 4);
        if (value & invalidSextet)
            explainBadCharacter(text, quad * 4);
        output[0] = static_cast<unsigned char>(value >> 16);
        output[1] = static_cast<unsigned char>(value >> 8);
        output[2] = static_cast<unsigned char>(value);
        output += 3;
    }

    // The last quad: padding stands in for the missing characters as "A" would.
    char16_t last[4];
    // Copied so the padding can be overwritten without touching the caller's text.
    std::memcpy(last, input + wholeQuads * 4, sizeof last);
    // "A" has sextet 0, so each replaced position adds zero bits and the quad decodes as if
    // unpadded.
    for (int position = 4 - padding; position < 4; ++position)
        last[position] = u'A';
    const quint32 value = decodeQuad(last);
    if (value & invalidSextet)
        explainBadCharacter(text.first(length - padding), wholeQuads * 4);
    output[0] = static_cast<unsigned char>(value >> 16);
    // One "=" drops the third byte; two drop the second and the third.
    if (padding < 2)
        output[1] = static_cast<unsigned char>(value >> 8);
    if (padding < 1)
        output[2] = static_cast<unsigned char>(value);
    return bytes;
}

QByteArray encodeUtf8(QStringView text)
{
    const char16_t *input = text.utf16();
    const qsizetype length = text.size();

    // Both passes must classify every unit the same way, or the second would write past or short
    // of the counted size. 'é' (U+00E9) needs 2 bytes, C3 A9, and the pair D83D DE00 needs 4.
    qsizetype size = 0;
    for (qsizetype index = 0; index < length; ++index) {
        const char16_t unit = input[index];
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit) && index + 1 < length && QChar::isLowSurrogate(input[index + 1])) {
            size += 4;
            ++index;
        } else {
            size += 3; // other units, and a lone surrogate as U+FFFD
        }
    }

    QByteArray bytes(size, Qt::Uninitialized);
    auto *output = reinterpret_cast<unsigned char *>(bytes.data());
    for (qsizetype index = 0; index < length; ++index) {
        char32_t point = input[index];
        if (point < 0x80) {
            *output++ = static_cast<unsigned char>(point);
            continue;
        }
        if (point < 0x800) {
            *output++ = static_cast<unsigned char>(0xC0 | (point >> 6));
            *output++ = static_cast<unsigned char>(0x80 | (point & 0x3F));
            continue;
        }
        if (QChar::isSurrogate(point)) {
            if (QChar::isHighSurrogate(point) && index + 1 < length && QChar::isLowSurrogate(input[index + 1])) {
                // The pair D83D DE00 becomes U+1F600 and is written as F0 9F 98 80.
                point = QChar::surrogateToUcs4(char16_t(point), input[++index]);
                *output++ = static_cast<unsigned char>(0xF0 | (point >> 18));
                *output++ = static_cast<unsigned char>(0x80 | ((point >> 12) & 0x3F));
                *output++ = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
                *output++ = static_cast<unsigned char>(0x80 | (point & 0x3F));
                continue;
            }
            // A lone surrogate is written as U+FFFD, the 3 bytes EF BF BD counted in the first
            // pass.
            point = 0xFFFD;
        }
        *output++ = static_cast<unsigned char>(0xE0 | (point >> 12));
        *output++ = static_cast<unsigned char>(0x80 | ((point >> 6) & 0x3F));
        *output++ = static_cast<unsigned char>(0x80 | (point & 0x3F));
    }
    return bytes;
}

} // namespace kelvra
