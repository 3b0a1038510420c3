#pragma once

namespace kelvra {

// Registers the program's embedded assets (logo, icon font). The resources live in a static
// library, so nothing pulls their registration in by itself. Safe to call more than once.
void ensureShellResources();

} // namespace kelvra
