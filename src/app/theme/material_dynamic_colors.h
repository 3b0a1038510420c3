#pragma once

#include "app/theme/dynamic_color.h"

namespace kelvra {

// The Material 3 colour roles (2021 rules) that the shell's scheme resolves.
class MaterialDynamicColors {
public:
    // The surface that contrast is measured against: the dimmest surface in light schemes,
    // the brightest in dark ones.
    static DynamicColor highestSurface(const DynamicScheme &scheme);

    static DynamicColor background();
    static DynamicColor onBackground();
    static DynamicColor surface();
    static DynamicColor surfaceDim();
    static DynamicColor surfaceBright();
    static DynamicColor onSurface();
    static DynamicColor surfaceVariant();
    static DynamicColor onSurfaceVariant();
    static DynamicColor inverseSurface();
    static DynamicColor inverseOnSurface();
    static DynamicColor outline();
    static DynamicColor outlineVariant();
    static DynamicColor shadow();
    static DynamicColor scrim();
    static DynamicColor primary();
    static DynamicColor onPrimary();
    static DynamicColor primaryContainer();
    static DynamicColor onPrimaryContainer();
    static DynamicColor inversePrimary();
    static DynamicColor secondary();
    static DynamicColor onSecondary();
    static DynamicColor secondaryContainer();
    static DynamicColor onSecondaryContainer();
    static DynamicColor error();
    static DynamicColor onError();
    static DynamicColor errorContainer();
    static DynamicColor onErrorContainer();
};

} // namespace kelvra
