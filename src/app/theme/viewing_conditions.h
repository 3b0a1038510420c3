#pragma once

#include "app/theme/color_math.h"

namespace kelvra {

// The surroundings in which CAM16 appearance is judged, with the derived factors that the
// model's forward and inverse steps use.
class ViewingConditions {
public:
    // sRGB's D65 white, an adapting luminance of a 50 L* grey at 200 lux, a mid-grey background,
    // average surround and no discounting of the illuminant.
    static const ViewingConditions &standard();

    static ViewingConditions make(const color_math::Vector3 &whitePoint, double adaptingLuminance,
                                  double backgroundLstar, double surround, bool discountingIlluminant);

    double n = 0;
    double aw = 0;
    double nbb = 0;
    double ncb = 0;
    double c = 0;
    double nc = 0;
    color_math::Vector3 rgbD {};
    double fl = 0;
    double fLRoot = 0;
    double z = 0;
};

} // namespace kelvra
