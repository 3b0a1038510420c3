#pragma once

#include <QByteArray>
#include <QStringView>

namespace kelvra {

// Strict Base64 (RFC 4648, standard alphabet): the length is a multiple of four, "=" stands only
// as one or two final padding characters, and nothing else (no white space, no URL-safe
// letters) is accepted. Non-zero bits in the last character before padding are accepted, as
// the RFC allows. Throws Failure with a text that says what is wrong.
QByteArray decodeBase64Strict(QStringView text);

// UTF-8 without a byte-order mark; a surrogate that is not part of a pair becomes U+FFFD
// (EF BF BD) instead of the "?" that QString::toUtf8 writes.
QByteArray encodeUtf8(QStringView text);

} // namespace kelvra
