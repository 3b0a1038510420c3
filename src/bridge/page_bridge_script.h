#pragma once

#include <QString>

namespace kelvra {

// The script registered for every document: the messaging shims, the download bridge and the
// external-browser bridge, joined in this order with no separator.
QString pageBridgeScript();

} // namespace kelvra
