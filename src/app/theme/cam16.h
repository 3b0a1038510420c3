#pragma once

#include <QRgb>

namespace kelvra {

class ViewingConditions;

// How a colour appears under given viewing conditions, in the CAM16 colour appearance model.
class Cam16 {
public:
    static Cam16 fromArgb(QRgb argb);
    static Cam16 fromArgb(QRgb argb, const ViewingConditions &conditions);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
};

} // namespace kelvra
