#pragma once

#include <QString>

namespace kelvra {

// Removes white space from both ends: U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF; nothing else.
QString trimWhiteSpace(const QString &text);

// Replaces each of < > : " / \ | ? * and each code unit U+0000..U+001F by "_", then trims white
// space; an empty result becomes "download.bin". Case, dots, length and reserved device names
// pass unchanged.
QString safeFileName(const QString &name);

// safeFileName, then every run of "_" collapsed to one, then ".html" appended unless the name
// already ends with it in any letter case.
QString safeReportName(const QString &name);

} // namespace kelvra
