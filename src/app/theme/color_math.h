#pragma once

#include <QRgb>

#include <array>

namespace kelvra::color_math {

using Vector3 = std::array<double, 3>;
using Matrix3 = std::array<Vector3, 3>;

// The CIE XYZ of the D65 white point, Y scaled to 100.
inline constexpr Vector3 whitePointD65 {95.047, 100.0, 108.883};

double clamp(double low, double high, double value);
// -1, 0 or 1; the sign of the number.
double signum(double value);
// Linear interpolation: start at 0, stop at 1.
double lerp(double start, double stop, double amount);
// The angle folded into [0, 360).
double sanitizeDegrees(double degrees);
Vector3 matrixMultiply(const Vector3 &row, const Matrix3 &matrix);

// An sRGB channel (0..255) as a linear value (0..100).
double linearized(int rgbComponent);
// A linear value (0..100) as an sRGB channel, rounded and clamped to 0..255.
int delinearized(double rgbComponent);

QRgb argbFromRgb(int red, int green, int blue);
QRgb argbFromLinrgb(const Vector3 &linrgb);
Vector3 xyzFromArgb(QRgb argb);

// L* (0..100) and the relative luminance Y (0..100) of CIE L*a*b*.
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
// The grey with the given L*.
QRgb argbFromLstar(double lstar);

} // namespace kelvra::color_math
