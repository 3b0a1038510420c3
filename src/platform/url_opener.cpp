/*
 * Passes the address straight to QDesktopServices and completes with whether it was accepted.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>

namespace kelvra {

QCoro::Task<bool> DesktopUrlOpener::open(QUrl address)
{
    co_return QDesktopServices::openUrl(address);
}

} // namespace kelvra
