/*
 * Builds the tonal-spot scheme. The primary, secondary, neutral and neutral-variant palettes share
 * the seed's hue with chromas 36, 16, 6 and 8. The tertiary palette turns the hue by 60 degrees,
 * and the error palette has its own fixed hue and chroma.
 */
#include "app/theme/dynamic_scheme.h"

#include "app/theme/color_math.h"

namespace kelvra {

DynamicScheme DynamicScheme::tonalSpot(const Hct &source, bool isDark, double contrastLevel)
{
    const double hue = source.hue();
    return DynamicScheme {
        .source = source,
        .isDark = isDark,
        .contrastLevel = contrastLevel,
        .primaryPalette = TonalPalette(hue, 36.0),
        .secondaryPalette = TonalPalette(hue, 16.0),
        .tertiaryPalette = TonalPalette(color_math::sanitizeDegrees(hue + 60.0), 24.0),
        .neutralPalette = TonalPalette(hue, 6.0),
        .neutralVariantPalette = TonalPalette(hue, 8.0),
        .errorPalette = TonalPalette(25.0, 84.0),
    };
}

} // namespace kelvra
