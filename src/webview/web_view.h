#pragma once

#include <QColor>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QWidget;

namespace kelvra {

enum class LoadingState { None, Loading, NavigationCompleted };

// One value that a document posted through window.chrome.webview.postMessage, decoded once.
struct PageMessage {
    QJsonValue value;
    // The address of the posting document as the engine knows it; never taken from the page.
    QUrl source;
};

// A subscription to the page-message stream. Cancelling stops delivery; it cannot be resumed.
class PageMessageSubscription {
public:
    virtual ~PageMessageSubscription() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

// The embedded web view as the shell sees it. Public operations are non-virtual and handle the
// edge cases once (after disposal every operation does nothing and completes at once; the
// page-message stream admits one subscriber); implementations override the protected hooks.
class WebView : public QObject {
    Q_OBJECT

public:
    using MessageHandler = std::function<void(const PageMessage &)>;
    using ErrorHandler = std::function<void(const QString &)>;

    explicit WebView(QObject *parent = nullptr);
    ~WebView() override;

    // Completes once the native view is live; throws Failure with a readable text otherwise.
    // May be called again after a failure.
    QCoro::Task<> initialize();
    QCoro::Task<> setBackgroundColor(QColor color);
    QCoro::Task<> setPopupWindowPolicy(int policy);
    // Runs in every main-frame document at its creation, before the document's own scripts.
    QCoro::Task<QString> addDocumentScript(QString script);
    QCoro::Task<> load(QUrl address);
    // Both fail (throw Failure) before initialize has completed.
    QCoro::Task<> reload();
    QCoro::Task<> goBack();
    // Waits until creation has finished, then releases the native view, once.
    QCoro::Task<> dispose();

    // Admits one subscriber in the view's lifetime: a second call throws Failure.
    std::shared_ptr<PageMessageSubscription> subscribePageMessages(MessageHandler onMessage,
                                                                   ErrorHandler onError = {});

    // The widget that shows the page; nullptr before initialize has completed.
    QWidget *viewElement() const;

    bool isInitialized() const { return initialized_; }
    bool isDisposed() const { return disposed_; }

Q_SIGNALS:
    // Any number of subscribers: connect to this signal.
    void loadingStateChanged(kelvra::LoadingState state);
    // The engine's own downloads (a server's attachment, a download link to a web address): the
    // native path of a file now in the Downloads folder, or why one was not saved.
    void downloadSaved(const QString &path);
    void downloadFailed(const QString &reason);
    // Internal: a run of initialize has ended, well or badly (dispose waits for it).
    void creationSettled();

protected:
    virtual QCoro::Task<> doInitialize() = 0;
    virtual QCoro::Task<> doSetBackgroundColor(QColor color) = 0;
    virtual QCoro::Task<> doSetPopupWindowPolicy(int policy) = 0;
    virtual QCoro::Task<QString> doAddDocumentScript(QString script) = 0;
    virtual QCoro::Task<> doLoad(QUrl address) = 0;
    virtual QCoro::Task<> doReload() = 0;
    virtual QCoro::Task<> doGoBack() = 0;
    virtual QCoro::Task<> doDispose() = 0;
    virtual QWidget *doViewElement() const = 0;

    // Called by implementations to feed the streams.
    void deliverPageMessage(const PageMessage &message);
    void deliverPageMessageError(const QString &error);
    void reportLoadingState(LoadingState state);

private:
    class Subscription;

    bool initialized_ = false;
    bool initializing_ = false;
    bool disposed_ = false;
    bool subscribedOnce_ = false;
    std::shared_ptr<Subscription> subscription_;
};

} // namespace kelvra

Q_DECLARE_METATYPE(kelvra::LoadingState)
