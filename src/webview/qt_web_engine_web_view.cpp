#include "webview/qt_web_engine_web_view.h"

#include "platform/failure.h"
#include "webview/engine_downloads.h"
#include "webview/engine_helper_check.h"
#include "webview/engine_view.h"
#include "webview/host_channel_endpoint.h"
#include "webview/host_channel_script.h"
#include "webview/popup_policy_page.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <chrono>
#include <optional>
#include <vector>

namespace kelvra {

namespace {

// How long a starting engine may take before its page counts as dead. The wait is only ever
// this long when the page process never answers.
constexpr std::chrono::seconds engineAnswerTimeout{30};

QWebEngineScript documentCreationScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

QString terminationText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
    case QWebEnginePage::AbnormalTerminationStatus:
        return QStringLiteral("The web engine's page process ended as it started (exit code %1).")
            .arg(exitCode);
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("The web engine's page process crashed as it started.");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("The web engine's page process was killed as it started.");
    }
    return QStringLiteral("The web engine's page process stopped as it started.");
}

} // namespace

// Everything that belongs to one engine instance. Teardown order matters: the view goes before
// its page, and the profile only after the page is gone.
class QtWebEngineWebView::Engine {
public:
    ~Engine()
    {
        settleProbe(QStringLiteral("The web view was destroyed while it started."));
        release();
        // Whatever the event loop has not deleted yet goes now, in release order.
        for (const QPointer<QObject> &object : retired)
            delete object.data();
    }

    // Hands everything to the event loop, so that a release from inside one of the page's own
    // signals does not delete the page under its feet.
    void release()
    {
        settleProbe(QStringLiteral("The web view was released while it started."));
        if (view)
            view->deleteLater();
        if (page) {
            QObject::disconnect(page, nullptr, nullptr, nullptr);
            if (profile)
                QObject::connect(page, &QObject::destroyed, profile, &QObject::deleteLater);
            page->deleteLater();
        } else if (profile) {
            profile->deleteLater();
        }
        std::erase_if(retired, [](const QPointer<QObject> &object) { return object.isNull(); });
        retired.emplace_back(view.data());
        retired.emplace_back(page.data());
        retired.emplace_back(profile.data());
        view.clear();
        page.clear();
        profile.clear();
        live = false;
    }

    void settleProbe(const QString &outcome)
    {
        if (probe && !probe->future().isFinished()) {
            probe->addResult(outcome);
            probe->finish();
        }
    }

    QPointer<QWebEngineProfile> profile;
    QPointer<PopupPolicyPage> page;
    QPointer<QWebEngineView> view;
    std::shared_ptr<QPromise<QString>> probe;
    QPointer<QObject> probeContext;
    // Released objects whose deferred deletion is still pending: view, page, profile, ...
    std::vector<QPointer<QObject>> retired;
    bool live = false;

    // Kept so that a fresh engine after a failed start gets the same settings and scripts.
    std::optional<QColor> backgroundColor;
    int popupWindowPolicy = 0;
    std::vector<QWebEngineScript> documentScripts;
    int nextScriptNumber = 1;
};

QtWebEngineWebView::QtWebEngineWebView(QObject *parent) : QtWebEngineWebView(SaveContext::system(), parent) {}

QtWebEngineWebView::QtWebEngineWebView(SaveContext downloadContext, QObject *parent)
    : WebView(parent), engine_(std::make_unique<Engine>()),
      downloads_(new EngineDownloads(std::move(downloadContext), this))
{
    connect(downloads_, &EngineDownloads::saved, this, [this](const QString &path) {
        if (!isDisposed())
            Q_EMIT downloadSaved(path);
    });
    connect(downloads_, &EngineDownloads::failed, this, [this](const QString &reason) {
        if (!isDisposed())
            Q_EMIT downloadFailed(reason);
    });
}

QtWebEngineWebView::~QtWebEngineWebView() = default;

QCoro::Task<> QtWebEngineWebView::doInitialize()
{
    if (engine_->live)
        co_return;
    // Whatever a failed start left behind goes; a new start builds everything afresh.
    engine_->release();

    const QString helperProblem = engineHelperProblem();
    if (!helperProblem.isEmpty())
        throw Failure(helperProblem);

    // An off-the-record profile: the shell keeps no state on disk, and the profile lives and
    // dies with this view, so no two views ever contend for one profile's storage.
    auto *profile = new QWebEngineProfile();
    downloads_->watch(profile);
    auto *page = new PopupPolicyPage(profile);
    // Whatever a page asks for (camera, location, notifications, ...) stays denied, and
    // certificate errors stay unaccepted: nothing here overrides the engine's refusal.
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    page->setPopupWindowPolicy(engine_->popupWindowPolicy);
    if (engine_->backgroundColor)
        page->setBackgroundColor(*engine_->backgroundColor);

    // The channel's object is registered before any document can reach it.
    auto *channel = new QWebChannel(page);
    auto *endpoint = new HostChannelEndpoint(channel);
    channel->registerObject(QString::fromLatin1(HostChannelEndpoint::channelName), endpoint);
    page->setWebChannel(channel, QWebEngineScript::MainWorld);

    // The host channel's own script comes first so every later script finds the channel.
    page->scripts().insert(
        documentCreationScript(QStringLiteral("kelvra-host-channel"), hostChannelScript()));
    for (const QWebEngineScript &script : engine_->documentScripts)
        page->scripts().insert(script);

    auto *view = new EngineView(page, downloads_);

    engine_->profile = profile;
    engine_->page = page;
    engine_->view = view;

    QPointer<QtWebEngineWebView> self(this);
    const auto probe = std::make_shared<QPromise<QString>>();
    probe->start();
    engine_->probe = probe;
    {
        auto *context = new QObject(page);
        engine_->probeContext = context;
        Engine *engine = engine_.get();
        auto *timer = new QTimer(context);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, context, [engine] {
            engine->settleProbe(QStringLiteral("The web engine did not answer within %1 seconds.")
                                    .arg(engineAnswerTimeout.count()));
        });
        connect(page, &QWebEnginePage::renderProcessTerminated, context,
                [engine](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                    engine->settleProbe(terminationText(status, exitCode));
                });
        connect(page, &QWebEnginePage::loadFinished, context, [engine, page](bool ok) {
            if (!ok) {
                engine->settleProbe(QStringLiteral("The web engine could not show its first page."));
                return;
            }
            // A document has committed; a script answer proves its process is alive.
            page->runJavaScript(QStringLiteral("'live'"), QWebEngineScript::ApplicationWorld,
                                [engine, guard = QPointer<QWebEnginePage>(page)](const QVariant &answer) {
                                    if (!guard)
                                        return;
                                    engine->settleProbe(answer.toString() == QLatin1String("live")
                                                            ? QString()
                                                            : QStringLiteral("The web engine's page did not answer."));
                                });
        });
        timer->start(engineAnswerTimeout);
        page->setHtml(QStringLiteral("<!DOCTYPE html><html><head><title></title></head><body></body></html>"));
    }

    const QString failure = co_await probe->future();
    if (!self)
        co_return;
    if (engine_->probe == probe)
        engine_->probe.reset();
    if (!failure.isEmpty()) {
        engine_->release();
        throw Failure(failure);
    }
    if (engine_->page != page)
        throw Failure(QStringLiteral("The web view was released while it started."));
    // The probe's connections and timer are done with.
    delete engine_->probeContext.data();

    engine_->live = true;
    connect(page, &QWebEnginePage::loadStarted, this,
            [this] { reportLoadingState(LoadingState::Loading); });
    connect(page, &QWebEnginePage::loadFinished, this,
            [this](bool) { reportLoadingState(LoadingState::NavigationCompleted); });

    // The sender is the page's document as the engine knows it when the post arrives; each
    // delivery is queued so a subscriber may dispose of the view without pulling the channel
    // out from under its own call.
    connect(endpoint, &HostChannelEndpoint::valuePosted, this, [this, page](const QJsonValue &value) {
        const PageMessage message{value, page->url()};
        QMetaObject::invokeMethod(this, [this, message] { deliverPageMessage(message); },
                                  Qt::QueuedConnection);
    });
    connect(endpoint, &HostChannelEndpoint::valueRejected, this, [this](const QString &reason) {
        QMetaObject::invokeMethod(this, [this, reason] { deliverPageMessageError(reason); },
                                  Qt::QueuedConnection);
    });
}

QCoro::Task<> QtWebEngineWebView::doSetBackgroundColor(QColor color)
{
    engine_->backgroundColor = color;
    if (engine_->page)
        engine_->page->setBackgroundColor(color);
    co_return;
}

QCoro::Task<> QtWebEngineWebView::doSetPopupWindowPolicy(int policy)
{
    engine_->popupWindowPolicy = policy;
    if (engine_->page)
        engine_->page->setPopupWindowPolicy(policy);
    co_return;
}

QCoro::Task<QString> QtWebEngineWebView::doAddDocumentScript(QString script)
{
    // Every registration gets a name of its own, so the same text registered twice runs twice.
    const QString name = QStringLiteral("kelvra-document-script-%1").arg(engine_->nextScriptNumber++);
    const QWebEngineScript documentScript = documentCreationScript(name, script);
    engine_->documentScripts.push_back(documentScript);
    if (engine_->page)
        engine_->page->scripts().insert(documentScript);
    co_return name;
}

QCoro::Task<> QtWebEngineWebView::doLoad(QUrl address)
{
    if (!engine_->live)
        throw Failure(QStringLiteral("The web view is not initialised."));
    engine_->page->load(address);
    co_return;
}

QCoro::Task<> QtWebEngineWebView::doReload()
{
    if (!engine_->live)
        throw Failure(QStringLiteral("The web view is not initialised."));
    engine_->page->triggerAction(QWebEnginePage::Reload);
    co_return;
}

QCoro::Task<> QtWebEngineWebView::doGoBack()
{
    if (!engine_->live)
        throw Failure(QStringLiteral("The web view is not initialised."));
    engine_->page->triggerAction(QWebEnginePage::Back);
    co_return;
}

QCoro::Task<> QtWebEngineWebView::doDispose()
{
    engine_->release();
    co_return;
}

QWidget *QtWebEngineWebView::doViewElement() const
{
    return engine_->live ? engine_->view.data() : nullptr;
}

} // namespace kelvra
