#include "webview/popup_policy_page.h"

namespace kelvra {

PopupPolicyPage::PopupPolicyPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
{
}

QWebEnginePage *PopupPolicyPage::createWindow(WebWindowType type)
{
    // No page to open in: window.open returns null and target=_blank links open nothing.
    if (policy_ == denyPolicy)
        return nullptr;
    return QWebEnginePage::createWindow(type);
}

} // namespace kelvra
