#pragma once

#include "app/theme/hct.h"
#include "app/theme/tonal_palette.h"

namespace kelvra {

// The palettes and settings from which every colour role of a scheme is resolved.
struct DynamicScheme {
    // The tonal-spot rule: calm colours around the seed's hue.
    static DynamicScheme tonalSpot(const Hct &source, bool isDark, double contrastLevel);

    Hct source;
    bool isDark;
    // -1 (reduced) .. 0 (standard) .. 1 (highest).
    double contrastLevel;
    TonalPalette primaryPalette;
    TonalPalette secondaryPalette;
    TonalPalette tertiaryPalette;
    TonalPalette neutralPalette;
    TonalPalette neutralVariantPalette;
    TonalPalette errorPalette;
};

} // namespace kelvra
