/*
 * Binds the savers to the process environment and the system clock.
 */
#include "actions/save_context.h"

namespace kelvra {

SaveContext SaveContext::system()
{
    return {Environment::process(), Clock::system()};
}

} // namespace kelvra
