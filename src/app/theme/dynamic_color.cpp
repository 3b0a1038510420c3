/*
 * Resolves a colour role to a tone, and from that to an ARGB colour, within a scheme. getTone
 * starts from the role's wished tone. When the role has a background, getTone resolves that
 * background recursively and moves the tone until the ratio from the contrast curve is met. Roles
 * in a tone-delta pair are solved together, so that they also stay at least delta apart.
 * foregroundTone chooses the lighter or darker side of the background, and
 * tonePrefersLightForeground decides which side is preferred.
 */
#include "app/theme/dynamic_color.h"

#include "app/theme/color_math.h"
#include "app/theme/contrast.h"
#include "app/theme/dynamic_scheme.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

// For example, level 0.25 lies halfway between 0 and 0.5, so the result lies halfway between
// normal and medium.
double ContrastCurve::get(double contrastLevel) const
{
    if (contrastLevel <= -1.0)
        return low;
    if (contrastLevel < 0.0)
        return color_math::lerp(low, normal, (contrastLevel - -1.0) / 1.0);
    if (contrastLevel < 0.5)
        return color_math::lerp(normal, medium, (contrastLevel - 0.0) / 0.5);
    if (contrastLevel < 1.0)
        return color_math::lerp(medium, high, (contrastLevel - 0.5) / 0.5);
    return high;
}

QRgb DynamicColor::getArgb(const DynamicScheme &scheme) const
{
    return palette(scheme).tone(getTone(scheme));
}

double DynamicColor::getTone(const DynamicScheme &scheme) const
{
    // At a reduced contrast level, every tone is set straight to the required ratio instead of
    // being kept at its wish.
    const bool decreasingContrast = scheme.contrastLevel < 0;

    if (toneDeltaPair) {
        // A pair of roles that must keep their distance.
        const ToneDeltaPair pair = toneDeltaPair(scheme);
        const double bgTone = background(scheme).getTone(scheme);
        // Nearer always makes roleA the nearer one, while Lighter and Darker choose by scheme
        // darkness. Farther, like any other unmatched case, makes roleB the nearer one.
        const bool aIsNearer = pair.polarity == TonePolarity::Nearer
                               || (pair.polarity == TonePolarity::Lighter && !scheme.isDark)
                               || (pair.polarity == TonePolarity::Darker && scheme.isDark);
        const DynamicColor &nearer = aIsNearer ? pair.roleA : pair.roleB;
        const DynamicColor &farther = aIsNearer ? pair.roleB : pair.roleA;
        // The pair members are told apart by name, so the two roles of a pair need distinct names.
        const bool amNearer = name == nearer.name;
        // In a dark scheme the farther tone lies above the nearer one; in a light scheme it lies
        // below.
        const double expansionDir = scheme.isDark ? 1 : -1;
        const double delta = pair.delta;

        // First each on its own, kept as it is when good enough.
        const double nContrast = nearer.contrastCurve->get(scheme.contrastLevel);
        // Both roles of a pair must carry a contrast curve, because it is dereferenced without a
        // check.
        const double fContrast = farther.contrastCurve->get(scheme.contrastLevel);
        const double nInitialTone = nearer.tone(scheme);
        double nTone = contrast::ratioOfTones(bgTone, nInitialTone) >= nContrast
                           ? nInitialTone
                           : foregroundTone(bgTone, nContrast);
        const double fInitialTone = farther.tone(scheme);
        double fTone = contrast::ratioOfTones(bgTone, fInitialTone) >= fContrast
                           ? fInitialTone
                           : foregroundTone(bgTone, fContrast);
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }

        // Then push the farther one out, and if that is not enough, the nearer one in.
        if ((fTone - nTone) * expansionDir < delta) {
            fTone = color_math::clamp(0, 100, nTone + delta * expansionDir);
            if ((fTone - nTone) * expansionDir < delta)
                nTone = color_math::clamp(0, 100, fTone - delta * expansionDir);
        }

        // Keep out of the awkward 50..59 tones.
        if (50 <= nTone && nTone < 60) {
            if (expansionDir > 0) {
                nTone = 60;
                fTone = std::max(fTone, nTone + delta * expansionDir);
            } else {
                nTone = 49;
                fTone = std::min(fTone, nTone + delta * expansionDir);
            }
        } else if (50 <= fTone && fTone < 60) {
            if (pair.stayTogether) {
                if (expansionDir > 0) {
                    nTone = 60;
                    fTone = std::max(fTone, nTone + delta * expansionDir);
                } else {
                    nTone = 49;
                    fTone = std::min(fTone, nTone + delta * expansionDir);
                }
            } else {
                fTone = expansionDir > 0 ? 60 : 49;
            }
        }
        return amNearer ? nTone : fTone;
    }

    double answer = tone(scheme);
    // A role without a background, such as background or surface, keeps its wished tone.
    if (!background)
        return answer;

    const double bgTone = background(scheme).getTone(scheme);
    const double desiredRatio = contrastCurve->get(scheme.contrastLevel);
    if (contrast::ratioOfTones(bgTone, answer) < desiredRatio)
        answer = foregroundTone(bgTone, desiredRatio);
    if (decreasingContrast)
        answer = foregroundTone(bgTone, desiredRatio);
    // Background roles also avoid tones 50..59: they take 49 when that still reaches the ratio,
    // and 60 otherwise.
    if (isBackground && 50 <= answer && answer < 60)
        answer = contrast::ratioOfTones(49, bgTone) >= desiredRatio ? 49 : 60;
    return answer;
}

// Both sides use the Unsafe helpers, so a side that cannot reach the ratio yields 0 or 100, and
// its actual ratio is what gets compared.
double DynamicColor::foregroundTone(double backgroundTone, double ratio)
{
    const double lighterTone = contrast::lighterUnsafe(backgroundTone, ratio);
    const double darkerTone = contrast::darkerUnsafe(backgroundTone, ratio);
    const double lighterRatio = contrast::ratioOfTones(lighterTone, backgroundTone);
    const double darkerRatio = contrast::ratioOfTones(darkerTone, backgroundTone);
    if (tonePrefersLightForeground(backgroundTone)) {
        // When neither side reaches the ratio and they are about equal, light still wins.
        const bool negligibleDifference = std::abs(lighterRatio - darkerRatio) < 0.1
                                          && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligibleDifference ? lighterTone
                                                                                             : darkerTone;
    }
    // Here the darker tone wins unless it misses the ratio and the lighter tone has a strictly
    // higher ratio.
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darkerTone : lighterTone;
}

bool DynamicColor::tonePrefersLightForeground(double tone)
{
    // Rounds halves up, so that a tone of 59.5 counts as 60.
    return std::floor(tone + 0.5) < 60.0;
}

} // namespace kelvra
