// Prints how long the tonal-spot scheme takes to build from a seed: the shell builds it once
// at start-up, before its first frame.
#include "app/theme/color_scheme.h"

#include <QElapsedTimer>
#include <QList>

#include <cstdio>

int main()
{
    // Seeds of every hue and lightness, so that both the solver's exact path and its
    // gamut-limit path are timed.
    QList<QRgb> seeds;
    quint32 state = 12345;
    for (int i = 0; i < 2000; ++i) {
        state = state * 1103515245u + 12345u;
        seeds << (0xFF000000u | (state >> 8));
    }

    quint32 checksum = 0;
    const kelvra::ColorScheme first = kelvra::lightTonalSpotScheme(0xFF0B63CE);
    checksum ^= first.primary;

    QElapsedTimer timer;
    timer.start();
    for (QRgb seed : seeds)
        checksum ^= kelvra::lightTonalSpotScheme(seed).primary;
    const double elapsedMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    std::printf("light tonal-spot scheme: %d seeds in %.1f ms, %.1f us per scheme (checksum %08x)\n",
                static_cast<int>(seeds.size()), elapsedMs, elapsedMs * 1000.0 / static_cast<double>(seeds.size()),
                checksum);
    return 0;
}
