/*
 * Lifecycle tests in which each case builds its own QtWebEngineWebView on the stack rather than
 * using a shared view. They cover navigation calls made before initialize, settings and document
 * scripts given before initialize, dispose called while initialize is still running, and a second
 * page-message subscription. Where a page is needed, a LoopbackPageServer local to that test
 * serves it.
 */
#include "support/engine_test_main.h"
#include "support/loopback_page_server.h"
#include "support/page_message_recorder.h"
#include "support/task_outcome.h"

#include "platform/failure.h"
#include "webview/qt_web_engine_web_view.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kelvra;
using kelvra::test::LoopbackPageServer;
using kelvra::test::PageMessageRecorder;
using kelvra::test::failureOf;

namespace {

// Upper bound in milliseconds for the QTRY waits below.
constexpr int engineWait = 20000;

QString htmlPage(const QString &headScript, const QString &body = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><script>%1</script></head><body>%2</body></html>")
        .arg(headScript, body);
}

QJsonValue json(const char *text)
{
    // Wrapped in an array so that top-level scalars parse too.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

// Cases that need a view that has not been initialised yet.
class TestQtWebEngineWebViewLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Before initialize there is no widget, and reload, goBack and load each give a failure.
    void navigationFailsBeforeInitialize()
    {
        QtWebEngineWebView view;
        QVERIFY(!view.viewElement());
        QVERIFY(failureOf(view.reload()));
        QVERIFY(failureOf(view.goBack()));
        QVERIFY(failureOf(view.load(QUrl(QStringLiteral("about:blank")))));
    }

    void scriptsAndSettingsGivenBeforeInitializeApply()
    {
        LoopbackPageServer server;
        // The page calls window.open, then 500 ms later posts whether the early document script
        // has run.
        server.addPage(QStringLiteral("/early"), htmlPage(QStringLiteral(
            "window.open('/x');"
            "setTimeout(() => chrome.webview.postMessage({ early: window.__early === true }), 500);")));
        QtWebEngineWebView view;
        PageMessageRecorder recorder(view);
        // The popup policy and the document script are both given before initialize, and both must
        // take effect on the first load.
        KELVRA_COMPLETES(view.setPopupWindowPolicy(1));
        QCoro::waitFor(view.addDocumentScript(QStringLiteral("window.__early = true;")));
        KELVRA_COMPLETES(view.initialize());
        KELVRA_COMPLETES(view.load(server.url(QStringLiteral("/early"))));
        QTRY_COMPARE_WITH_TIMEOUT(recorder.messages.size(), 1, engineWait);
        QCOMPARE(recorder.values().first(), json(R"({"early":true})"));
        // The server never received /x, so the popup policy set before initialize blocked
        // window.open.
        QVERIFY(!server.requestedPaths().contains(QStringLiteral("/x")));
        KELVRA_COMPLETES(view.dispose());
    }

    void disposeDuringInitializeWaitsForCreation()
    {
        QtWebEngineWebView view;
        bool initializeEnded = false;
        // The coroutine runs until it is suspended inside initialize and sets the flag only once
        // initialize has ended.
        auto initializing = [](QtWebEngineWebView *target, bool *ended) -> QCoro::Task<> {
            co_await target->initialize();
            *ended = true;
        }(&view, &initializeEnded);
        KELVRA_COMPLETES(view.dispose());
        // Dispose must not finish before the initialize already in progress: the flag is set by
        // the time dispose completes, and no widget is left.
        QVERIFY(initializeEnded);
        QVERIFY(view.isDisposed());
        QVERIFY(!view.viewElement());
    }

    void secondSubscriptionIsRefused()
    {
        QtWebEngineWebView view;
        // first is kept alive so its state can still be checked after the refused call.
        auto first = view.subscribePageMessages([](const PageMessage &) {});
        // A second subscription throws Failure and leaves the first one active.
        QVERIFY_THROWS_EXCEPTION(Failure, view.subscribePageMessages([](const PageMessage &) {}));
        QVERIFY(first->isActive());
    }
};

KELVRA_ENGINE_TEST_MAIN(TestQtWebEngineWebViewLifecycle)

#include "test_qt_web_engine_web_view_lifecycle.moc"
