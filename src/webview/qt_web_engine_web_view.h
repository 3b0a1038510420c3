#pragma once

#include "actions/save_context.h"
#include "webview/web_view.h"

#include <memory>

namespace kelvra {

class EngineDownloads;

// The web view on Qt WebEngine. Engine types stay behind the private implementation so that
// nothing including this header depends on Qt WebEngine.
class QtWebEngineWebView final : public WebView {
    Q_OBJECT

public:
    explicit QtWebEngineWebView(QObject *parent = nullptr);
    // The engine's own downloads go to the Downloads folder that `downloadContext` names.
    explicit QtWebEngineWebView(SaveContext downloadContext, QObject *parent = nullptr);
    ~QtWebEngineWebView() override;

protected:
    QCoro::Task<> doInitialize() override;
    QCoro::Task<> doSetBackgroundColor(QColor color) override;
    QCoro::Task<> doSetPopupWindowPolicy(int policy) override;
    QCoro::Task<QString> doAddDocumentScript(QString script) override;
    QCoro::Task<> doLoad(QUrl address) override;
    QCoro::Task<> doReload() override;
    QCoro::Task<> doGoBack() override;
    QCoro::Task<> doDispose() override;
    QWidget *doViewElement() const override;

private:
    class Engine;
    std::unique_ptr<Engine> engine_;
    EngineDownloads *downloads_;
};

} // namespace kelvra
