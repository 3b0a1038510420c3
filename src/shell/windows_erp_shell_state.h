#pragma once

#include "actions/dispatch_host.h"
#include "actions/message_dispatcher.h"
#include "app/theme/color_scheme.h"
#include "platform/url_opener.h"
#include "webview/web_view.h"

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kelvra {

// The shell screen's state: the one web view and what the screen shows of it. Every change of a
// field is followed by changed(), after which the screen redraws by its layout rule.
class WindowsErpShellState : public DispatchHost {
    Q_OBJECT

public:
    WindowsErpShellState(std::unique_ptr<WebView> webView, std::shared_ptr<UrlOpener> urlOpener,
                         QUrl startAddress, QObject *parent = nullptr);
    // Cancels the page-message subscription, then starts the web view's disposal without waiting;
    // the web view lives on until its disposal has completed.
    ~WindowsErpShellState() override;

    bool isReady() const { return isReady_; }
    bool isLoading() const { return isLoading_; }
    std::optional<QString> errorText() const { return errorText_; }
    // nullptr once destruction has begun.
    WebView *webView() const { return webView_.get(); }
    QUrl startAddress() const { return startAddress_; }
    // Whether a run of the initialization sequence is under way.
    bool isInitializing() const { return initializing_; }

    // Whether the screen is still part of the window's user interface: false from the moment
    // destruction begins.
    bool isStillShown() const override { return !beingDestroyed_; }

    // The widget over which confirmation dialogs open, and their colours.
    void attachScreen(QWidget *screen, const ColorScheme &colors);
    // The savers and openers that page messages reach; the real ones unless a test swaps them.
    void setDispatchServices(DispatchServices services) { dispatchServices_ = std::move(services); }
    // Asks the user over the screen; false when the screen has gone.
    QCoro::Task<bool> confirmExternalOpen(bool isReport, QString title) override;

    // Brings the web view up and loads the start address. Never fails: a failure shows in
    // errorText(). A call while a run is under way does nothing, since two runs would race on
    // the same web view.
    QCoro::Task<> initialize();
    // Hands the start address to the URL opener; its answer is not examined, its failure not caught.
    QCoro::Task<> openExternal();
    // Acts on one page message.
    virtual QCoro::Task<> handleWindowsMessage(QJsonValue message);

    // Toolbar actions: started without waiting; their failures show nothing.
    void goBack();
    void reload();

    // A one-line notice at the bottom edge of the screen.
    void showNotice(const QString &text) override;

Q_SIGNALS:
    void changed();
    void noticeRequested(const QString &text);

private:
    void onPageMessage(const PageMessage &message);
    void onLoadingState(LoadingState state);
    bool isFromStartOrigin(const QUrl &source) const;
    static QString pageBridgeScript();
    static QCoro::Task<> disposeAndRelease(std::unique_ptr<WebView> webView);

    std::unique_ptr<WebView> webView_;
    bool isReady_ = false;
    bool isLoading_ = true;
    std::optional<QString> errorText_;
    std::shared_ptr<PageMessageSubscription> pageMessageSubscription_;

    std::shared_ptr<UrlOpener> urlOpener_;
    QUrl startAddress_;
    bool initializing_ = false;
    bool loadingStatesConnected_ = false;
    bool beingDestroyed_ = false;
    DispatchServices dispatchServices_;
    QPointer<QWidget> screen_;
    ColorScheme colors_;
};

} // namespace kelvra
