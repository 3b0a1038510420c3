#pragma once

#include <QRgb>

namespace kelvra {

// The Material 3 light colour scheme roles that the UI draws with (ARGB).
struct ColorScheme {
    QRgb primary = 0;
    QRgb onPrimary = 0;
    QRgb primaryContainer = 0;
    QRgb onPrimaryContainer = 0;
    QRgb secondary = 0;
    QRgb onSecondary = 0;
    QRgb secondaryContainer = 0;
    QRgb onSecondaryContainer = 0;
    QRgb error = 0;
    QRgb onError = 0;
    QRgb background = 0;
    QRgb onBackground = 0;
    QRgb surface = 0;
    QRgb onSurface = 0;
    QRgb surfaceVariant = 0;
    QRgb onSurfaceVariant = 0;
    QRgb outline = 0;
    QRgb outlineVariant = 0;
    QRgb shadow = 0;
    QRgb scrim = 0;
    QRgb inverseSurface = 0;
    QRgb inverseOnSurface = 0;
    QRgb inversePrimary = 0;
};

// The light scheme that the Material 3 tonal-spot rule generates from a seed colour.
ColorScheme lightTonalSpotScheme(QRgb seed);

} // namespace kelvra
