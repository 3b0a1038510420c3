#pragma once

#include <QString>

namespace kelvra {

// Qt WebEngine aborts the whole program when it cannot find its helper program as the engine
// starts, so look for it first the way the engine does. Returns a readable failure text, or an
// empty string when the helper is in place.
QString engineHelperProblem();

} // namespace kelvra
