/*
 * Keeps the view's lifecycle state (initializing, initialized, disposed) and checks it in each
 * public operation before passing the call to the protected hook that a subclass implements.
 * initialize and dispose coordinate through the initializing_ flag and the creationSettled signal,
 * so dispose never releases the native view while creation is still running. Page messages and
 * errors that implementations feed in reach the single subscription only while the view is
 * undisposed and the subscription is active. Each coroutine checks a QPointer after resuming, in
 * case the view was deleted while it was suspended.
 */
#include "webview/web_view.h"

#include "platform/failure.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace kelvra {

// Cancelling only clears active_ and keeps the handlers. A missing handler, such as the default
// empty ErrorHandler, silently drops that kind of delivery.
class WebView::Subscription final : public PageMessageSubscription {
public:
    Subscription(MessageHandler onMessage, ErrorHandler onError)
        : onMessage_(std::move(onMessage)), onError_(std::move(onError)) {}

    void cancel() override { active_ = false; }
    bool isActive() const override { return active_; }

    void deliver(const PageMessage &message) const
    {
        if (active_ && onMessage_)
            onMessage_(message);
    }
    void deliverError(const QString &error) const
    {
        if (active_ && onError_)
            onError_(error);
    }

private:
    MessageHandler onMessage_;
    ErrorHandler onError_;
    bool active_ = true;
};

WebView::WebView(QObject *parent) : QObject(parent)
{
    // Registering the enum lets loadingStateChanged carry it across queued connections.
    qRegisterMetaType<kelvra::LoadingState>();
}

WebView::~WebView() = default;

QCoro::Task<> WebView::initialize()
{
    if (disposed_)
        co_return;
    // A concurrent second call throws instead of starting another creation. A call after success
    // still reaches doInitialize.
    if (initializing_)
        throw Failure(QStringLiteral("The web view is already being initialised."));
    initializing_ = true;
    QPointer<WebView> self(this);
    try {
        co_await doInitialize();
    } catch (...) {
        if (self) {
            initializing_ = false;
            Q_EMIT self->creationSettled();
        }
        throw;
    }
    // If the view was deleted during the await, its members must not be touched.
    if (!self)
        co_return;
    initializing_ = false;
    initialized_ = true;
    Q_EMIT creationSettled();
}

QCoro::Task<> WebView::setBackgroundColor(QColor color)
{
    if (disposed_)
        co_return;
    co_await doSetBackgroundColor(color);
}

QCoro::Task<> WebView::setPopupWindowPolicy(int policy)
{
    if (disposed_)
        co_return;
    co_await doSetPopupWindowPolicy(policy);
}

QCoro::Task<QString> WebView::addDocumentScript(QString script)
{
    if (disposed_)
        co_return QString();
    co_return co_await doAddDocumentScript(std::move(script));
}

QCoro::Task<> WebView::load(QUrl address)
{
    if (disposed_)
        co_return;
    co_await doLoad(std::move(address));
}

QCoro::Task<> WebView::reload()
{
    if (disposed_)
        co_return;
    if (!initialized_)
        throw Failure(QStringLiteral("The web view is not initialised."));
    co_await doReload();
}

QCoro::Task<> WebView::goBack()
{
    if (disposed_)
        co_return;
    if (!initialized_)
        throw Failure(QStringLiteral("The web view is not initialised."));
    co_await doGoBack();
}

QCoro::Task<> WebView::dispose()
{
    if (disposed_)
        co_return;
    // Setting this before the wait makes every operation started meanwhile return at once.
    disposed_ = true;
    if (subscription_)
        subscription_->cancel();
    QPointer<WebView> self(this);
    // Creation that is still running is allowed to finish before the native view goes.
    while (initializing_) {
        co_await qCoro(this, &WebView::creationSettled);
        if (!self)
            co_return;
    }
    co_await doDispose();
}

std::shared_ptr<PageMessageSubscription> WebView::subscribePageMessages(MessageHandler onMessage,
                                                                       ErrorHandler onError)
{
    // The flag outlives cancel, so a cancelled subscriber cannot be replaced.
    if (subscribedOnce_)
        throw Failure(QStringLiteral("The page-message stream already has a subscriber."));
    subscribedOnce_ = true;
    subscription_ = std::make_shared<Subscription>(std::move(onMessage), std::move(onError));
    return subscription_;
}

QWidget *WebView::viewElement() const
{
    return initialized_ && !disposed_ ? doViewElement() : nullptr;
}

void WebView::deliverPageMessage(const PageMessage &message)
{
    if (disposed_ || !subscription_)
        return;
    // Keep the subscription alive while its handler runs, even if the handler cancels it.
    const auto subscription = subscription_;
    subscription->deliver(message);
}

void WebView::deliverPageMessageError(const QString &error)
{
    if (disposed_ || !subscription_)
        return;
    const auto subscription = subscription_;
    subscription->deliverError(error);
}

void WebView::reportLoadingState(LoadingState state)
{
    if (!disposed_)
        Q_EMIT loadingStateChanged(state);
}

} // namespace kelvra
