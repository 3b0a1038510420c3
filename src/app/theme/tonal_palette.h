#pragma once

#include <QRgb>

namespace kelvra {

// The colours of one hue and chroma at every tone.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    // The colour at the tone (0 black .. 100 white), with the chroma cut to what sRGB allows.
    QRgb tone(double tone) const;

private:
    double hue_;
    double chroma_;
};

} // namespace kelvra
