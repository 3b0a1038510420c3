#pragma once

#include <QRgb>

namespace kelvra {

// A colour as hue (CAM16, degrees), chroma (CAM16) and tone (L*). Built from a wish, it holds
// the sRGB colour nearest to it and that colour's actual hue, chroma and tone.
class Hct {
public:
    static Hct from(double hue, double chroma, double tone);
    static Hct fromArgb(QRgb argb);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    QRgb toArgb() const { return argb_; }

private:
    explicit Hct(QRgb argb);

    QRgb argb_ = 0;
    double hue_ = 0;
    double chroma_ = 0;
    double tone_ = 0;
};

} // namespace kelvra
