#pragma once

#include <QChar>
#include <QFont>

namespace kelvra {

// Glyphs of the embedded Material Icons font, by codepoint (the font also maps the ligature names).
namespace MaterialIcon {
inline constexpr char16_t ArrowBack = 0xe5c4;
inline constexpr char16_t Refresh = 0xe5d5;
inline constexpr char16_t OpenInBrowser = 0xe89d;
inline constexpr char16_t ErrorOutline = 0xe001;
} // namespace MaterialIcon

// The Material Icons font at the given pixel size. The embedded font file is registered with
// the font database on first use.
QFont materialIconFont(int pixelSize);

} // namespace kelvra
