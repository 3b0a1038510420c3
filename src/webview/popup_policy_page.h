#pragma once

#include <QWebEnginePage>

namespace kelvra {

// A page that can refuse every new window or tab the page asks for.
class PopupPolicyPage final : public QWebEnginePage {
    Q_OBJECT

public:
    // Policy 1 denies; any other value keeps the engine's own behaviour.
    static constexpr int denyPolicy = 1;

    PopupPolicyPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    void setPopupWindowPolicy(int policy) { policy_ = policy; }
    int popupWindowPolicy() const { return policy_; }

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    int policy_ = 0;
};

} // namespace kelvra
