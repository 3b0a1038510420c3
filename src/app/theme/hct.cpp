/*
 * Every Hct is built from an ARGB colour, so its hue, chroma and tone are measured from that
 * colour rather than copied from the request.
 */
#include "app/theme/hct.h"

#include "app/theme/cam16.h"
#include "app/theme/color_math.h"
#include "app/theme/hct_solver.h"

namespace kelvra {

Hct::Hct(QRgb argb) : argb_(argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    hue_ = cam.hue();
    chroma_ = cam.chroma();
    tone_ = color_math::lstarFromArgb(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    return Hct(HctSolver::solveToArgb(hue, chroma, tone));
}

Hct Hct::fromArgb(QRgb argb)
{
    return Hct(argb);
}

} // namespace kelvra
