/*
 * Produces the light scheme the UI draws with from one seed colour. The seed's hue, measured
 * through Hct, builds a tonal-spot scheme at standard contrast. Each field of ColorScheme is then
 * filled by resolving the matching Material role in that scheme, so contrast rules between roles
 * are applied as each role is read.
 */
#include "app/theme/color_scheme.h"

#include "app/theme/dynamic_scheme.h"
#include "app/theme/material_dynamic_colors.h"

namespace kelvra {

ColorScheme lightTonalSpotScheme(QRgb seed)
{
    const DynamicScheme scheme = DynamicScheme::tonalSpot(Hct::fromArgb(seed), false, 0.0);
    using Roles = MaterialDynamicColors;
    // Resolving a role may also resolve its background and its pair partner, each against this
    // same scheme.
    const auto argb = [&scheme](const DynamicColor &color) { return color.getArgb(scheme); };

    ColorScheme colors;
    colors.primary = argb(Roles::primary());
    colors.onPrimary = argb(Roles::onPrimary());
    colors.primaryContainer = argb(Roles::primaryContainer());
    colors.onPrimaryContainer = argb(Roles::onPrimaryContainer());
    colors.secondary = argb(Roles::secondary());
    colors.onSecondary = argb(Roles::onSecondary());
    colors.secondaryContainer = argb(Roles::secondaryContainer());
    colors.onSecondaryContainer = argb(Roles::onSecondaryContainer());
    colors.error = argb(Roles::error());
    colors.onError = argb(Roles::onError());
    colors.background = argb(Roles::background());
    colors.onBackground = argb(Roles::onBackground());
    colors.surface = argb(Roles::surface());
    colors.onSurface = argb(Roles::onSurface());
    colors.surfaceVariant = argb(Roles::surfaceVariant());
    colors.onSurfaceVariant = argb(Roles::onSurfaceVariant());
    colors.outline = argb(Roles::outline());
    colors.outlineVariant = argb(Roles::outlineVariant());
    colors.shadow = argb(Roles::shadow());
    colors.scrim = argb(Roles::scrim());
    colors.inverseSurface = argb(Roles::inverseSurface());
    colors.inverseOnSurface = argb(Roles::inverseOnSurface());
    colors.inversePrimary = argb(Roles::inversePrimary());
    return colors;
}

} // namespace kelvra
