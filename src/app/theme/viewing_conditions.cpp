/*
 * Builds the CAM16 viewing-condition factors from a white point, an adapting luminance, a
 * background lightness, a surround and an illuminant-discount flag, and keeps one standard set.
 * make() computes every factor up front and stores each as a plain field.
 */
#include "app/theme/viewing_conditions.h"

#include <cmath>
#include <numbers>

namespace kelvra {

const ViewingConditions &ViewingConditions::standard()
{
    // A constant, computed once.
    static const ViewingConditions conditions =
        make(color_math::whitePointD65, (200.0 / std::numbers::pi) * color_math::yFromLstar(50.0) / 100.0,
             50.0, 2.0, false);
    return conditions;
}

ViewingConditions ViewingConditions::make(const color_math::Vector3 &whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround, bool discountingIlluminant)
{
    const auto &xyz = whitePoint;
    // The white point goes through a fixed 3x3 matrix. rW, gW and bW are its three channel
    // responses, which rgbD and rgbA then scale.
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    // A surround of 2.0 gives f = 0.8 + 0.2 = 1.0, so c = lerp(0.59, 0.69, 1.0) = 0.69. Below f =
    // 0.9 the lower segment is used instead.
    const double c = f >= 0.9 ? color_math::lerp(0.59, 0.69, (f - 0.9) * 10.0)
                              : color_math::lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = discountingIlluminant ? 1.0
                                     : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // The degree of adaptation is kept in [0, 1]. Discounting the illuminant means full
    // adaptation, d = 1.
    d = d > 1.0 ? 1.0 : d < 0.0 ? 0.0 : d;
    const double nc = f;
    const color_math::Vector3 rgbD {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d,
                                    d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    // n is the background's luminance relative to the white's Y; nbb, ncb and z all follow from
    // it.
    const double n = color_math::yFromLstar(backgroundLstar) / whitePoint[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const double ncb = nbb;
    const color_math::Vector3 rgbAFactors {std::pow(fl * rgbD[0] * rW / 100.0, 0.42),
                                           std::pow(fl * rgbD[1] * gW / 100.0, 0.42),
                                           std::pow(fl * rgbD[2] * bW / 100.0, 0.42)};
    color_math::Vector3 rgbA {};
    for (std::size_t i = 0; i < 3; ++i)
        rgbA[i] = (400.0 * rgbAFactors[i]) / (rgbAFactors[i] + 27.13);
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;

    ViewingConditions conditions;
    conditions.n = n;
    conditions.aw = aw;
    conditions.nbb = nbb;
    conditions.ncb = ncb;
    conditions.c = c;
    conditions.nc = nc;
    conditions.rgbD = rgbD;
    conditions.fl = fl;
    conditions.fLRoot = std::pow(fl, 0.25);
    conditions.z = z;
    return conditions;
}

} // namespace kelvra
