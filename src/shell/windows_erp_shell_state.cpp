/*
 * Owns the web view and sets it up in a coroutine that checks, after every await, whether
 * destruction has begun. The setup steps run in order: initialize, background colour, popup
 * policy, bridge script, page-message subscription, loading-state connection, and finally loading
 * the start address. Each run ends by setting either the ready flag or an error text, then
 * emitting changed(). Page messages from the start address's origin go to the shared dispatcher,
 * using the services set up in the constructor. Destruction hands the web view to a detached
 * coroutine that deletes it after its disposal.
 */
#include "shell/windows_erp_shell_state.h"

#include "actions/download_saver.h"
#include "actions/report_saver.h"
#include "actions/save_context.h"
#include "bridge/page_bridge_script.h"
#include "platform/failure.h"
#include "platform/report_opener.h"
#include "shell/confirmation_overlay.h"

#include <QPointer>

#include <exception>

namespace kelvra {

namespace {

// Gives the default port for a scheme, so an address with the port written out matches one that
// leaves it implicit. Other schemes give -1, which QUrl::port returns as is when no port is set.
int defaultPortOf(const QString &scheme)
{
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    return -1;
}

} // namespace

WindowsErpShellState::WindowsErpShellState(std::unique_ptr<WebView> webView,
                                           std::shared_ptr<UrlOpener> urlOpener, QUrl startAddress,
                                           QObject *parent)
    : DispatchHost(parent), webView_(std::move(webView)), urlOpener_(std::move(urlOpener)),
      startAddress_(std::move(startAddress))
{
    dispatchServices_.saveDownload = [](QJsonObject message) {
        return saveWindowsDownload(std::move(message), SaveContext::system());
    };
    dispatchServices_.saveReport = [](QJsonObject message) {
        return saveWindowsReport(std::move(message), SaveContext::system());
    };
    dispatchServices_.urlOpener = urlOpener_;
    // The lambda shares ownership of the report opener, so the opener lives as long as the
    // services keep that lambda.
    auto reportOpener = std::make_shared<ProcessReportOpener>();
    dispatchServices_.openReport = [reportOpener](QString path) { return reportOpener->open(std::move(path)); };

    // The engine's own downloads end in the same notices as the page's.
    connect(webView_.get(), &WebView::downloadSaved, this, [this](const QString &path) {
        // Once destruction has begun, no notice is raised.
        if (isStillShown())
            showNotice(QStringLiteral("Downloaded to ") + path);
    });
    connect(webView_.get(), &WebView::downloadFailed, this, [this](const QString &reason) {
        if (isStillShown())
            showNotice(QStringLiteral("Action failed: ") + reason);
    });
}

void WindowsErpShellState::attachScreen(QWidget *screen, const ColorScheme &colors)
{
    screen_ = screen;
    colors_ = colors;
}

QCoro::Task<bool> WindowsErpShellState::confirmExternalOpen(bool isReport, QString title)
{
    const QPointer<QWidget> screen = screen_;
    // With no attached screen there is nowhere to ask, so the answer is no.
    if (!screen)
        co_return false;
    // The dialog answers false by itself when the screen goes while it is open.
    co_return co_await kelvra::confirmExternalOpen(screen, colors_, isReport, std::move(title));
}

WindowsErpShellState::~WindowsErpShellState()
{
    // This flag is set first, so isStillShown() is false for every coroutine that resumes from
    // here on.
    beingDestroyed_ = true;
    if (pageMessageSubscription_)
        pageMessageSubscription_->cancel();
    if (webView_) {
        // Disconnecting stops the view's download signals from reaching this object while it goes
        // down.
        disconnect(webView_.get(), nullptr, this, nullptr);
        disposeAndRelease(std::move(webView_));
    }
}

QCoro::Task<> WindowsErpShellState::disposeAndRelease(std::unique_ptr<WebView> webView)
{
    // The web view must outlive its own disposal, so this chain owns it until then.
    try {
        co_await webView->dispose();
    } catch (...) {
        // Nobody is left to tell; the view is released all the same.
    }
    webView.release()->deleteLater();
}

QCoro::Task<> WindowsErpShellState::initialize()
{
    if (initializing_ || beingDestroyed_)
        co_return;
    initializing_ = true;
    // self guards every resume: if the object is gone or being destroyed, the run stops quietly
    // and leaves its flags untouched.
    QPointer<WindowsErpShellState> self(this);
    const auto stillShown = [self] { return self && self->isStillShown(); };
    WebView *view = webView_.get();

    std::optional<QString> failure;
    try {
        co_await view->initialize();
        if (!stillShown())
            co_return;
        co_await view->setBackgroundColor(QColor::fromRgba(0xFFFFFFFF));
        if (!stillShown())
            co_return;
        co_await view->setPopupWindowPolicy(1);
        if (!stillShown())
            co_return;
        co_await view->addDocumentScript(pageBridgeScript());
        if (!stillShown())
            co_return;
        // The stream admits one subscriber in the view's lifetime; a later run keeps the
        // subscription that an earlier run made, so each message is dispatched exactly once.
        if (!pageMessageSubscription_) {
            // The callback holds only a QPointer, so a message that arrives after deletion is
            // dropped.
            pageMessageSubscription_ = view->subscribePageMessages(
                [self](const PageMessage &message) {
                    if (self)
                        self->onPageMessage(message);
                });
        }
        // The loading-state signal works the same way: one connection across all runs, so each
        // state change reaches onLoadingState once.
        if (!loadingStatesConnected_) {
            connect(view, &WebView::loadingStateChanged, this, &WindowsErpShellState::onLoadingState);
            loadingStatesConnected_ = true;
        }
        co_await view->load(startAddress_);
        if (!stillShown())
            co_return;
        // Success clears any error left by an earlier run, so redraw moves away from the error
        // view.
        initializing_ = false;
        isReady_ = true;
        errorText_.reset();
        Q_EMIT changed();
        co_return;
    } catch (const Failure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("An unknown error occurred.");
    }

    if (!stillShown())
        co_return;
    initializing_ = false;
    errorText_ = failure;
    // Loading is cleared on failure, so the progress bar hides while the error shows.
    isLoading_ = false;
    Q_EMIT changed();
}

QCoro::Task<> WindowsErpShellState::openExternal()
{
    const QUrl address = QUrl(startAddress_.toString(), QUrl::StrictMode);
    co_await urlOpener_->open(address);
}

QCoro::Task<> WindowsErpShellState::handleWindowsMessage(QJsonValue message)
{
    // The dispatcher receives this object through a QPointer, which becomes null if the object is
    // deleted.
    return kelvra::handleWindowsMessage(std::move(message), QPointer<DispatchHost>(this), dispatchServices_);
}

void WindowsErpShellState::goBack()
{
    if (webView_)
        webView_->goBack();
}

void WindowsErpShellState::reload()
{
    if (webView_)
        webView_->reload();
}

void WindowsErpShellState::showNotice(const QString &text)
{
    Q_EMIT noticeRequested(text);
}

void WindowsErpShellState::onPageMessage(const PageMessage &message)
{
    // Only documents of the start address's origin may ask the shell to act.
    if (!isStillShown() || !isFromStartOrigin(message.source))
        return;
    // Each message is handled on its own; the handler does not wait for it.
    handleWindowsMessage(message.value);
}

void WindowsErpShellState::onLoadingState(LoadingState state)
{
    if (!isStillShown())
        return;
    isLoading_ = state == LoadingState::Loading;
    Q_EMIT changed();
}

bool WindowsErpShellState::isFromStartOrigin(const QUrl &source) const
{
    // An invalid source, or one without a host, is never treated as the start origin.
    if (!source.isValid() || source.host().isEmpty())
        return false;
    const QString scheme = startAddress_.scheme();
    // Scheme, host and port must all match. For example, with an https start address that has no
    // port, a source written with :443 still matches because both sides resolve to 443, while
    // :8443 does not.
    return source.scheme() == scheme && source.host() == startAddress_.host()
        && source.port(defaultPortOf(source.scheme())) == startAddress_.port(defaultPortOf(scheme));
}

QString WindowsErpShellState::pageBridgeScript()
{
    return kelvra::pageBridgeScript();
}

} // namespace kelvra
