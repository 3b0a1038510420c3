#pragma once

#include <QString>

namespace kelvra {

// The page side of the host channel: defines window.chrome.webview.postMessage in the document
// and hides the channel transport from the page. Runs at document creation, before any other
// document script.
QString hostChannelScript();

} // namespace kelvra
