#pragma once

#include <QRgb>
#include <QString>

#include <functional>
#include <optional>

namespace kelvra {

struct DynamicScheme;
class TonalPalette;
struct ToneDeltaPair;

// The contrast ratio a colour needs against its background at each contrast level.
struct ContrastCurve {
    double low;
    double normal;
    double medium;
    double high;

    // low at -1, normal at 0, medium at 0.5, high at 1, linear in between.
    double get(double contrastLevel) const;
};

// A colour role: its palette, its wished tone, and the contrast it must keep with its
// background. Its tone in a scheme is the wished tone, moved where contrast requires.
class DynamicColor {
public:
    using PaletteOf = std::function<const TonalPalette &(const DynamicScheme &)>;
    using ToneOf = std::function<double(const DynamicScheme &)>;
    using ColorOf = std::function<DynamicColor(const DynamicScheme &)>;
    using PairOf = std::function<ToneDeltaPair(const DynamicScheme &)>;

    QString name;
    PaletteOf palette;
    ToneOf tone;
    // Whether other roles are drawn on top of this one.
    bool isBackground = false;
    ColorOf background;
    std::optional<ContrastCurve> contrastCurve;
    PairOf toneDeltaPair;

    double getTone(const DynamicScheme &scheme) const;
    QRgb getArgb(const DynamicScheme &scheme) const;

    // The tone nearest to a contrast ratio against the background tone, on the side that
    // suits the background.
    static double foregroundTone(double backgroundTone, double ratio);
    static bool tonePrefersLightForeground(double tone);
};

enum class TonePolarity { Darker, Lighter, Nearer, Farther };

// Two roles whose tones must stay at least delta apart; the polarity says which of them
// lies nearer to the background.
struct ToneDeltaPair {
    DynamicColor roleA;
    DynamicColor roleB;
    double delta;
    TonePolarity polarity;
    // Whether both move away from the awkward 50..59 tones when one of them would land there.
    bool stayTogether;
};

} // namespace kelvra
