#pragma once

#include "platform/clock.h"
#include "platform/environment.h"

#include <memory>

namespace kelvra {

// What the savers take from the system: the environment (profile and temporary folders) and the
// clock (stamps). Copied into each save, so a save outlives whoever started it.
struct SaveContext {
    std::shared_ptr<const Environment> environment;
    std::shared_ptr<const Clock> clock;

    static SaveContext system();
};

} // namespace kelvra
