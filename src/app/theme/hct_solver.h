#pragma once

#include <QRgb>

namespace kelvra {

// Finds the sRGB colour for a hue, chroma and tone. When the chroma cannot be reached at that
// hue and tone, the answer keeps the hue and tone exactly and has the highest chroma within sRGB.
class HctSolver {
public:
    static QRgb solveToArgb(double hueDegrees, double chroma, double lstar);
};

} // namespace kelvra
