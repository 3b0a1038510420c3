/*
 * Turns the palette's fixed hue and chroma plus a tone into a colour.
 */
#include "app/theme/tonal_palette.h"

#include "app/theme/hct_solver.h"

namespace kelvra {

QRgb TonalPalette::tone(double tone) const
{
    return HctSolver::solveToArgb(hue_, chroma_, tone);
}

} // namespace kelvra
