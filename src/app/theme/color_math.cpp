/*
 * Converts between 8-bit sRGB, linear RGB scaled to 0..100, CIE XYZ and the L* lightness of CIE
 * L*a*b*, and holds the small numeric helpers the theme code shares. Colours come in through
 * linearized and the sRGB-to-XYZ matrix, and go back out through delinearized, which rounds and
 * clamps each channel.
 */
#include "app/theme/color_math.h"

#include <cmath>

namespace kelvra::color_math {

namespace {

// Rows give X, Y and Z. The middle row alone yields the luminance Y that lstarFromArgb reads, and
// its weights sum to 1.
constexpr Matrix3 srgbToXyz {{
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
}};

// Below epsilon the L* curve switches from a cube root to a straight line, and kappa is that
// line's slope.
constexpr double labEpsilon = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;

double labF(double t)
{
    if (t > labEpsilon)
        return std::pow(t, 1.0 / 3.0);
    return (labKappa * t + 16) / 116;
}

// Inverse of labF: above epsilon, cubing gives t back; below it, the linear part is undone.
double labInvf(double ft)
{
    const double ft3 = ft * ft * ft;
    if (ft3 > labEpsilon)
        return ft3;
    return (116 * ft - 16) / labKappa;
}

int clampChannel(double value)
{
    // Negative values clamp to 0 whichever way they round; halves round up.
    if (value < 0)
        return 0;
    const double rounded = std::round(value);
    return rounded > 255 ? 255 : static_cast<int>(rounded);
}

} // namespace

// The bounds come first and the value last.
double clamp(double low, double high, double value)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

double signum(double value)
{
    if (value < 0)
        return -1;
    if (value == 0)
        return 0;
    return 1;
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

// fmod keeps the sign of its input, so -30 stays -30 and then becomes 330.
double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

// Each row i of the matrix is dotted with the vector, so the vector acts as a column.
Vector3 matrixMultiply(const Vector3 &row, const Matrix3 &matrix)
{
    Vector3 result {};
    for (std::size_t i = 0; i < 3; ++i)
        result[i] = row[0] * matrix[i][0] + row[1] * matrix[i][1] + row[2] * matrix[i][2];
    return result;
}

// Undoes the sRGB gamma. For example, 128 gives 0.502, which is above the threshold, so ((0.502 +
// 0.055) / 1.055)^2.4 * 100 ≈ 21.6.
double linearized(int rgbComponent)
{
    const double normalized = rgbComponent / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Applies the sRGB gamma, so a linear 21.6 comes back as 128 once clampChannel rounds it.
int delinearized(double rgbComponent)
{
    const double normalized = rgbComponent / 100.0;
    double value = 0.0;
    if (normalized <= 0.0031308)
        value = normalized * 12.92;
    else
        value = 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return clampChannel(value * 255.0);
}

QRgb argbFromRgb(int red, int green, int blue)
{
    return qRgb(red, green, blue);
}

QRgb argbFromLinrgb(const Vector3 &linrgb)
{
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vector3 xyzFromArgb(QRgb argb)
{
    return matrixMultiply({linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))},
                          srgbToXyz);
}

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(QRgb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

// One value serves all three channels because the luminance row sums to 1, so a grey's Y equals
// each of its linear channels.
QRgb argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

} // namespace kelvra::color_math
