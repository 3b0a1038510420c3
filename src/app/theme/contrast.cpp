/*
 * Computes contrast ratios between tones. Each tone is an L* value turned into a luminance Y, and
 * the ratio is (lighter Y + 5) / (darker Y + 5) on the 0..100 scale. lighter and darker solve that
 * ratio for Y and convert back to L*. They return -1 when the answer falls outside 0..100 or
 * misses the ratio, and the Unsafe versions replace -1 with the extreme tone.
 */
#include "app/theme/contrast.h"

#include "app/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace kelvra::contrast {

namespace {

// For example, Y values of 100 and 0 give 105 / 5 = 21, the largest possible ratio.
double ratioOfYs(double y1, double y2)
{
    const double lighterY = std::max(y1, y2);
    const double darkerY = lighterY == y2 ? y1 : y2;
    return (lighterY + 5.0) / (darkerY + 5.0);
}

} // namespace

double ratioOfTones(double toneA, double toneB)
{
    toneA = color_math::clamp(0.0, 100.0, toneA);
    toneB = color_math::clamp(0.0, 100.0, toneB);
    return ratioOfYs(color_math::yFromLstar(toneA), color_math::yFromLstar(toneB));
}

double lighter(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = color_math::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    // Only a shortfall of more than 0.04 counts as failure; overshooting the ratio is accepted.
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // A little margin, since the conversion to an 8-bit colour may lose some contrast.
    const double returnValue = color_math::lstarFromY(lightY) + 0.4;
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double darker(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = color_math::yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double realContrast = ratioOfYs(lightY, darkY);
    const double delta = std::abs(realContrast - ratio);
    if (realContrast < ratio && delta > 0.04)
        return -1;
    // Mirror of lighter: here the 0.4 margin moves the tone further down.
    const double returnValue = color_math::lstarFromY(darkY) - 0.4;
    if (returnValue < 0 || returnValue > 100)
        return -1;
    return returnValue;
}

double lighterUnsafe(double tone, double ratio)
{
    const double safe = lighter(tone, ratio);
    return safe < 0.0 ? 100.0 : safe;
}

double darkerUnsafe(double tone, double ratio)
{
    const double safe = darker(tone, ratio);
    return safe < 0.0 ? 0.0 : safe;
}

} // namespace kelvra::contrast
