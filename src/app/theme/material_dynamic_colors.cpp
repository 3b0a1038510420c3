/*
 * Defines each Material colour role as a DynamicColor. A role has a palette picked from the scheme
 * and a wished tone for light and dark schemes; a foreground role also has the background it is
 * drawn on and a contrast curve. The anonymous helpers build these pieces: role sets the basics,
 * onRole adds the background and the curve, and containerPair links a coloured role with its
 * container. Backgrounds and pair partners are held as function pointers and called only during
 * resolution, so a role can name itself or another role without recursing while it is built.
 */
#include "app/theme/material_dynamic_colors.h"

#include "app/theme/dynamic_scheme.h"

namespace kelvra {

namespace {

using Scheme = DynamicScheme;

// These palette selectors return references into the scheme, so the scheme must outlive any use of
// the result.
const TonalPalette &primaryOf(const Scheme &s) { return s.primaryPalette; }
const TonalPalette &secondaryOf(const Scheme &s) { return s.secondaryPalette; }
const TonalPalette &neutralOf(const Scheme &s) { return s.neutralPalette; }
const TonalPalette &neutralVariantOf(const Scheme &s) { return s.neutralVariantPalette; }
const TonalPalette &errorOf(const Scheme &s) { return s.errorPalette; }

// A tone that depends only on whether the scheme is dark.
DynamicColor::ToneOf lightDark(double light, double dark)
{
    return [light, dark](const Scheme &s) { return s.isDark ? dark : light; };
}

// isBackground marks roles that other roles sit on; getTone keeps those roles out of tones 50..59.
DynamicColor role(const char *name, DynamicColor::PaletteOf palette, DynamicColor::ToneOf tone,
                  bool isBackground = false)
{
    DynamicColor color;
    color.name = QString::fromLatin1(name);
    color.palette = std::move(palette);
    color.tone = std::move(tone);
    color.isBackground = isBackground;
    return color;
}

DynamicColor onRole(DynamicColor color, DynamicColor::ColorOf background, ContrastCurve curve)
{
    color.background = std::move(background);
    color.contrastCurve = curve;
    return color;
}

// Wraps a role function as a background that ignores the scheme. The role is built only when a
// tone is resolved.
DynamicColor::ColorOf fixed(DynamicColor (*make)())
{
    return [make](const Scheme &) { return make(); };
}

// A coloured role and its container: the container stays nearer to the surface, 10 tones apart.
DynamicColor::PairOf containerPair(DynamicColor (*container)(), DynamicColor (*accent)())
{
    // A role and its container both install this same pair, so each sees the other, and getTone
    // tells them apart by name.
    return [container, accent](const Scheme &) {
        return ToneDeltaPair {container(), accent(), 10.0, TonePolarity::Nearer, false};
    };
}

} // namespace

// Gives the surface that on-surface roles are contrasted against: surfaceBright in dark schemes
// and surfaceDim in light ones.
DynamicColor MaterialDynamicColors::highestSurface(const DynamicScheme &scheme)
{
    return scheme.isDark ? surfaceBright() : surfaceDim();
}

DynamicColor MaterialDynamicColors::background()
{
    return role("background", neutralOf, lightDark(98, 6), true);
}

DynamicColor MaterialDynamicColors::onBackground()
{
    // The curve {3, 3, 4.5, 7} means a ratio of 3 at reduced and standard contrast, 4.5 at medium
    // and 7 at high.
    return onRole(role("on_background", neutralOf, lightDark(10, 90)), fixed(background), {3, 3, 4.5, 7});
}

DynamicColor MaterialDynamicColors::surface()
{
    return role("surface", neutralOf, lightDark(98, 6), true);
}

DynamicColor MaterialDynamicColors::surfaceDim()
{
    // In light schemes the dim surface darkens as contrast rises: 87 at standard, 80 at 0.5 and 75
    // at 1.
    return role("surface_dim", neutralOf,
                [](const Scheme &s) { return s.isDark ? 6.0 : ContrastCurve {87, 87, 80, 75}.get(s.contrastLevel); },
                true);
}

DynamicColor MaterialDynamicColors::surfaceBright()
{
    // In dark schemes the bright surface lightens as contrast rises: 24 at standard, 29 at 0.5 and
    // 34 at 1.
    return role("surface_bright", neutralOf,
                [](const Scheme &s) { return s.isDark ? ContrastCurve {24, 24, 29, 34}.get(s.contrastLevel) : 98.0; },
                true);
}

DynamicColor MaterialDynamicColors::onSurface()
{
    return onRole(role("on_surface", neutralOf, lightDark(10, 90)), highestSurface, {4.5, 7, 11, 21});
}

DynamicColor MaterialDynamicColors::surfaceVariant()
{
    return role("surface_variant", neutralVariantOf, lightDark(90, 30), true);
}

DynamicColor MaterialDynamicColors::onSurfaceVariant()
{
    return onRole(role("on_surface_variant", neutralVariantOf, lightDark(30, 80)), highestSurface,
                  {3, 4.5, 7, 11});
}

DynamicColor MaterialDynamicColors::inverseSurface()
{
    return role("inverse_surface", neutralOf, lightDark(20, 90), true);
}

DynamicColor MaterialDynamicColors::inverseOnSurface()
{
    return onRole(role("inverse_on_surface", neutralOf, lightDark(95, 20)), fixed(inverseSurface),
                  {4.5, 7, 11, 21});
}

DynamicColor MaterialDynamicColors::outline()
{
    return onRole(role("outline", neutralVariantOf, lightDark(50, 60)), highestSurface, {1.5, 3, 4.5, 7});
}

DynamicColor MaterialDynamicColors::outlineVariant()
{
    return onRole(role("outline_variant", neutralVariantOf, lightDark(80, 30)), highestSurface,
                  {1, 1, 3, 4.5});
}

DynamicColor MaterialDynamicColors::shadow()
{
    // Shadow and scrim are tone 0 of the neutral palette in both schemes, with no contrast rule.
    return role("shadow", neutralOf, lightDark(0, 0));
}

DynamicColor MaterialDynamicColors::scrim()
{
    return role("scrim", neutralOf, lightDark(0, 0));
}

DynamicColor MaterialDynamicColors::primary()
{
    // In a light scheme, the wished tone 40 must reach 4.5:1 against surfaceDim at standard
    // contrast and stay 10 tones away from primaryContainer.
    DynamicColor color = onRole(role("primary", primaryOf, lightDark(40, 80), true), highestSurface, {3, 4.5, 7, 7});
    color.toneDeltaPair = containerPair(primaryContainer, primary);
    return color;
}

DynamicColor MaterialDynamicColors::onPrimary()
{
    // With tone 100 in light schemes and 20 in dark ones, this role sits on primary and needs 7:1
    // at standard contrast.
    return onRole(role("on_primary", primaryOf, lightDark(100, 20)), fixed(primary), {4.5, 7, 11, 21});
}

DynamicColor MaterialDynamicColors::primaryContainer()
{
    DynamicColor color =
        onRole(role("primary_container", primaryOf, lightDark(90, 30), true), highestSurface, {1, 1, 3, 4.5});
    color.toneDeltaPair = containerPair(primaryContainer, primary);
    return color;
}

DynamicColor MaterialDynamicColors::onPrimaryContainer()
{
    return onRole(role("on_primary_container", primaryOf, lightDark(30, 90)), fixed(primaryContainer),
                  {3, 4.5, 7, 11});
}

// inversePrimary takes the tones opposite to primary's because it sits on inverseSurface.
DynamicColor MaterialDynamicColors::inversePrimary()
{
    return onRole(role("inverse_primary", primaryOf, lightDark(80, 40)), fixed(inverseSurface), {3, 4.5, 7, 7});
}

DynamicColor MaterialDynamicColors::secondary()
{
    DynamicColor color =
        onRole(role("secondary", secondaryOf, lightDark(40, 80), true), highestSurface, {3, 4.5, 7, 7});
    color.toneDeltaPair = containerPair(secondaryContainer, secondary);
    return color;
}

DynamicColor MaterialDynamicColors::onSecondary()
{
    return onRole(role("on_secondary", secondaryOf, lightDark(100, 20)), fixed(secondary), {4.5, 7, 11, 21});
}

DynamicColor MaterialDynamicColors::secondaryContainer()
{
    DynamicColor color = onRole(role("secondary_container", secondaryOf, lightDark(90, 30), true),
                                highestSurface, {1, 1, 3, 4.5});
    color.toneDeltaPair = containerPair(secondaryContainer, secondary);
    return color;
}

DynamicColor MaterialDynamicColors::onSecondaryContainer()
{
    return onRole(role("on_secondary_container", secondaryOf, lightDark(30, 90)), fixed(secondaryContainer),
                  {3, 4.5, 7, 11});
}

// Error follows the same pattern as primary and secondary, but on the fixed-hue error palette.
DynamicColor MaterialDynamicColors::error()
{
    DynamicColor color = onRole(role("error", errorOf, lightDark(40, 80), true), highestSurface, {3, 4.5, 7, 7});
    color.toneDeltaPair = containerPair(errorContainer, error);
    return color;
}

DynamicColor MaterialDynamicColors::onError()
{
    return onRole(role("on_error", errorOf, lightDark(100, 20)), fixed(error), {4.5, 7, 11, 21});
}

DynamicColor MaterialDynamicColors::errorContainer()
{
    DynamicColor color =
        onRole(role("error_container", errorOf, lightDark(90, 30), true), highestSurface, {1, 1, 3, 4.5});
    color.toneDeltaPair = containerPair(errorContainer, error);
    return color;
}

DynamicColor MaterialDynamicColors::onErrorContainer()
{
    return onRole(role("on_error_container", errorOf, lightDark(30, 90)), fixed(errorContainer),
                  {3, 4.5, 7, 11});
}

} // namespace kelvra
