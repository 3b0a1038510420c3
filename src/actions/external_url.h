#pragma once

#include <QString>

namespace kelvra {

// Whether the page may have an address opened in the default browser: true only for an absolute
// http or https address (scheme in any letter case) that parses as an RFC 3986 URI. The caller
// trims the address first.
bool isAllowedExternalUrl(const QString &address);

} // namespace kelvra
