/*
 * Tests QtWebEngineWebView against pages served by a LoopbackPageServer that lives for the whole
 * run, while each test gets a fresh view from init and loses it in cleanup. Before anything is
 * loaded, init attaches a PageMessageRecorder and a QSignalSpy on loadingStateChanged, sets the
 * popup policy to 1 and initializes the view, so both watchers see everything that follows. Tests
 * add pages to the server, open them through loadPage, which waits for NavigationCompleted, and
 * then check what the recorder holds: decoded values, decoding errors and the source address of
 * each post.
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
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace kelvra;
using kelvra::test::LoopbackPageServer;
using kelvra::test::PageMessageRecorder;
using kelvra::test::failureOf;

namespace {

// Upper bound in milliseconds for every QTRY wait on the engine; the waits end as soon as their
// condition holds.
constexpr int engineWait = 20000;

// Gives null whenever viewElement() is not a QWebEngineView, including when it is null, so callers
// must have an initialized view before dereferencing the result.
QWebEnginePage *pageOf(const WebView &view)
{
    auto *engineView = qobject_cast<QWebEngineView *>(view.viewElement());
    return engineView ? engineView->page() : nullptr;
}

// The head script runs while the document parses, before the body exists. For example,
// htmlPage("x") yields a page whose head holds <script>x</script> and whose body is empty.
QString htmlPage(const QString &headScript, const QString &body = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><script>%1</script></head><body>%2</body></html>")
        .arg(headScript, body);
}

// Example: "42" becomes "[42]", which parses to an array whose element 0 is the number 42. Text
// that fails to parse gives an empty array, and at(0) then gives an undefined value.
QJsonValue json(const char *text)
{
    // Wrapped in an array so that top-level scalars parse too.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

class TestQtWebEngineWebView : public QObject {
    Q_OBJECT

private:
    // Shared by all tests, so pages added by one test stay served for later ones, and adding the
    // same path again is expected.
    LoopbackPageServer server_;
    std::unique_ptr<QtWebEngineWebView> view_;
    std::unique_ptr<PageMessageRecorder> recorder_;
    // Each recorded entry holds the signal's arguments; argument 0 is the LoadingState.
    std::unique_ptr<QSignalSpy> loadingStates_;

    // Loads a served page and waits until the engine has finished with it.
    void loadPage(const QUrl &address)
    {
        // Cleared first so that last() below can only come from this navigation and not from an
        // earlier one.
        loadingStates_->clear();
        KELVRA_COMPLETES(view_->load(address));
        // Waits until the latest state is NavigationCompleted; a load that never completes ends
        // the test with a timeout after engineWait.
        QTRY_VERIFY_WITH_TIMEOUT(!loadingStates_->isEmpty()
                                     && loadingStates_->last().at(0).value<LoadingState>()
                                            == LoadingState::NavigationCompleted,
                                 engineWait);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server_.isListening()); }

    // The order matters: the recorder and the spy are made before initialize so that nothing the
    // engine emits afterwards is missed, and the popup policy is set before the engine exists.
    void init()
    {
        view_ = std::make_unique<QtWebEngineWebView>();
        recorder_ = std::make_unique<PageMessageRecorder>(*view_);
        loadingStates_ = std::make_unique<QSignalSpy>(view_.get(), &WebView::loadingStateChanged);
        KELVRA_COMPLETES(view_->setPopupWindowPolicy(1));
        KELVRA_COMPLETES(view_->initialize());
    }

    // Recorder and spy go before the view they watch; the view is disposed only when a test has
    // not already removed it.
    void cleanup()
    {
        recorder_.reset();
        loadingStates_.reset();
        if (view_)
            KELVRA_COMPLETES(view_->dispose());
        view_.reset();
    }

    void initializeGivesALiveViewAndNoLoadingStates()
    {
        QVERIFY(view_->isInitialized());
        QVERIFY(pageOf(*view_));
        // Starting the engine is not a navigation of the caller's: no states leak out of it.
        QVERIFY(loadingStates_->isEmpty());
        // A second call on a live view changes nothing.
        QWidget *element = view_->viewElement();
        KELVRA_COMPLETES(view_->initialize());
        QCOMPARE(view_->viewElement(), element);
    }

    void loadingStatesFollowNavigation()
    {
        server_.addPage(QStringLiteral("/plain"), htmlPage(QString()));
        loadPage(server_.url(QStringLiteral("/plain")));
        // A plain load must begin with Loading and end with NavigationCompleted; states in between
        // are not checked here.
        QCOMPARE(loadingStates_->first().at(0).value<LoadingState>(), LoadingState::Loading);
        QCOMPARE(loadingStates_->last().at(0).value<LoadingState>(), LoadingState::NavigationCompleted);

        // Reload runs through the same states again.
        loadingStates_->clear();
        KELVRA_COMPLETES(view_->reload());
        // Exactly two states for a reload: Loading, then NavigationCompleted.
        QTRY_COMPARE_WITH_TIMEOUT(loadingStates_->size(), 2, engineWait);
        QCOMPARE(loadingStates_->at(0).at(0).value<LoadingState>(), LoadingState::Loading);
        QCOMPARE(loadingStates_->at(1).at(0).value<LoadingState>(), LoadingState::NavigationCompleted);
    }

    void goBackReturnsToThePreviousDocument()
    {
        // Each page posts its name while it loads, so every document that gets loaded leaves one
        // entry in the recorder.
        server_.addPage(QStringLiteral("/first"), htmlPage(QStringLiteral("chrome.webview.postMessage('first')")));
        server_.addPage(QStringLiteral("/second"), htmlPage(QStringLiteral("chrome.webview.postMessage('second')")));
        loadPage(server_.url(QStringLiteral("/first")));
        loadPage(server_.url(QStringLiteral("/second")));
        KELVRA_COMPLETES(view_->goBack());
        // The third entry, "first", shows that goBack produced the first document again, and the
        // source check confirms the post came from that address.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->values(),
                                  (QList<QJsonValue>{QJsonValue(QStringLiteral("first")),
                                                     QJsonValue(QStringLiteral("second")),
                                                     QJsonValue(QStringLiteral("first"))}),
                                  engineWait);
        QCOMPARE(recorder_->messages.last().source, server_.url(QStringLiteral("/first")));
    }

    void documentScriptRunsBeforeThePageScripts()
    {
        // The script posts the readyState it sees and counts its own runs, so the two messages
        // show both when it ran and how often.
        QCoro::waitFor(view_->addDocumentScript(QStringLiteral(
            "window.__documentScriptRuns = (window.__documentScriptRuns || 0) + 1;"
            "window.chrome.webview.postMessage({ from: 'document script', readyState: document.readyState });")));
        server_.addPage(QStringLiteral("/order"),
                        htmlPage(QStringLiteral("chrome.webview.postMessage({ from: 'page', seen: window.__documentScriptRuns || 0 });")));
        loadPage(server_.url(QStringLiteral("/order")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->values().size(), 2, engineWait);
        // readyState "loading" means the script ran before parsing had finished, and seen 1 means
        // it ran exactly once before the page's own script.
        QCOMPARE(recorder_->values().at(0), json(R"({"from":"document script","readyState":"loading"})"));
        QCOMPARE(recorder_->values().at(1), json(R"({"from":"page","seen":1})"));
    }

    void documentScriptRegisteredTwiceRunsTwiceInEveryNewDocument()
    {
        const QString script = QStringLiteral("window.__runs = (window.__runs || 0) + 1;");
        // The same text registered twice yields two different handles, so both registrations are
        // kept rather than merged.
        const QString first = QCoro::waitFor(view_->addDocumentScript(script));
        const QString second = QCoro::waitFor(view_->addDocumentScript(script));
        QVERIFY(first != second);
        server_.addPage(QStringLiteral("/twice"), htmlPage(QStringLiteral("chrome.webview.postMessage(window.__runs)")));
        loadPage(server_.url(QStringLiteral("/twice")));
        // A navigation makes a fresh document: the scripts run again there, from the start.
        loadPage(server_.url(QStringLiteral("/twice")));
        // Two values of 2, not 2 and 4: the counter lives on window, which each navigation
        // replaces, and both scripts run again in the new document.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->values(), (QList<QJsonValue>{QJsonValue(2), QJsonValue(2)}),
                                  engineWait);
    }

    void documentScriptDoesNotRunInSubFrames()
    {
        // A same-origin frame could reach the main document's channel, so a run there would show.
        QCoro::waitFor(view_->addDocumentScript(QStringLiteral(
            "window.top.chrome.webview.postMessage(window === window.top ? 'main' : 'sub');")));
        server_.addPage(QStringLiteral("/inner"), htmlPage(QString()));
        server_.addPage(QStringLiteral("/outer"),
                        htmlPage(QStringLiteral("window.addEventListener('load', () => chrome.webview.postMessage('loaded'));"),
                                 QStringLiteral("<iframe src=\"/inner\"></iframe>")));
        loadPage(server_.url(QStringLiteral("/outer")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->values().size(), 2, engineWait);
        // Confirms that the frame really was fetched, so the missing "sub" message is not
        // explained by a frame that never loaded.
        QVERIFY(server_.requestedPaths().contains(QStringLiteral("/inner")));
        QCOMPARE(recorder_->values(), (QList<QJsonValue>{QJsonValue(QStringLiteral("main")),
                                                         QJsonValue(QStringLiteral("loaded"))}));
    }

    void eachPostedValueArrivesDecodedOnce_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QJsonValue>("expected");
        // Each row pairs a JavaScript expression to post with the value the recorder must hold
        // after decoding it once.
        QTest::newRow("object") << "({ name: 'report', size: 3, nested: { list: [1, 'two', null] } })"
                                << json(R"({"name":"report","size":3,"nested":{"list":[1,"two",null]}})");
        QTest::newRow("array") << "[true, false, 0, '', {}]" << json(R"([true,false,0,"",{}])");
        QTest::newRow("empty object") << "({})" << json("{}");
        QTest::newRow("string") << "'plain text'" << QJsonValue(QStringLiteral("plain text"));
        // A string whose text looks like JSON must arrive as that string, not parsed a second time
        // into an object.
        QTest::newRow("string holding JSON stays a string") << "'{\"type\":\"download\"}'"
                                                            << QJsonValue(QStringLiteral("{\"type\":\"download\"}"));
        QTest::newRow("empty string") << "''" << QJsonValue(QString());
        QTest::newRow("non-ASCII string") << "'Grüße \\u2713 \\ud83d\\ude00 \\u2028'"
                                          << QJsonValue(QStringLiteral("Grüße ✓ 😀 \u2028"));
        QTest::newRow("integer") << "42" << QJsonValue(42);
        QTest::newRow("negative fraction") << "-12.5" << QJsonValue(-12.5);
        QTest::newRow("large number") << "1e300" << QJsonValue(1e300);
        QTest::newRow("true") << "true" << QJsonValue(true);
        QTest::newRow("false") << "false" << QJsonValue(false);
        QTest::newRow("null") << "null" << QJsonValue(QJsonValue::Null);
        // JSON has no NaN: the page's own serialisation makes it null, as it would anywhere.
        QTest::newRow("NaN") << "NaN" << QJsonValue(QJsonValue::Null);
        // A toJSON method decides the posted form, as in the page's own JSON serialisation.
        QTest::newRow("object with toJSON") << "({ toJSON() { return 'custom'; } })"
                                            << QJsonValue(QStringLiteral("custom"));
    }

    void eachPostedValueArrivesDecodedOnce()
    {
        QFETCH(QString, expression);
        QFETCH(QJsonValue, expected);
        server_.addPage(QStringLiteral("/value"), htmlPage(QString()));
        // Every row loads a fresh document before posting, so values from an earlier row cannot be
        // counted again.
        loadPage(server_.url(QStringLiteral("/value")));
        pageOf(*view_)->runJavaScript(QStringLiteral("window.chrome.webview.postMessage(%1)").arg(expression));
        // Exactly one message must arrive for one post, with no decoding error recorded beside it.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 1, engineWait);
        QCOMPARE(recorder_->messages.first().value, expected);
        QVERIFY(recorder_->errors.isEmpty());
    }

    void postsKeepTheirOrderAndAreSnapshotsAtPostTime()
    {
        // Posted from the very first moment of the document, before and while the page parses.
        QCoro::waitFor(view_->addDocumentScript(QStringLiteral(
            "for (let i = 0; i < 50; ++i) window.chrome.webview.postMessage(i);")));
        server_.addPage(QStringLiteral("/order"), htmlPage(QStringLiteral(
            "const record = { step: 'before' };"
            "for (let i = 50; i < 100; ++i) window.chrome.webview.postMessage(i);"
            "window.chrome.webview.postMessage(record);"
            "record.step = 'after';")));
        loadPage(server_.url(QStringLiteral("/order")));
        // 101 messages in all: 50 from the document script, 50 from the page script and the
        // record.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 101, engineWait);
        // Values 0 to 99 in order show that posts from the document script and the page script are
        // delivered in the order they were made.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(recorder_->messages.at(i).value, QJsonValue(i));
        // The record arrives as step "before" although the page changed it right after posting, so
        // its value was taken when it was posted.
        QCOMPARE(recorder_->messages.at(100).value, json(R"({"step":"before"})"));
    }

    void postIsSynchronousForThePage()
    {
        server_.addPage(QStringLiteral("/sync"), htmlPage(QString()));
        loadPage(server_.url(QStringLiteral("/sync")));
        QVariant returned = QStringLiteral("not answered");
        bool answered = false;
        // The page reports whether postMessage returned undefined; the callback runs later on the
        // Qt side, hence the wait on answered.
        pageOf(*view_)->runJavaScript(QStringLiteral(
            "(() => { const r = window.chrome.webview.postMessage('x'); return r === undefined ? 'undefined' : 'other'; })()"),
            [&](const QVariant &value) { returned = value; answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, engineWait);
        QCOMPARE(returned.toString(), QStringLiteral("undefined"));
        // The posted "x" still arrives, separately from the script's return value.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->values(), QList<QJsonValue>{QJsonValue(QStringLiteral("x"))},
                                  engineWait);
    }

    void undecodablePostArrivesAsAnError_data()
    {
        QTest::addColumn<QString>("expression");
        // Each row is a value that JSON serialisation cannot turn into text: a cycle, a BigInt,
        // undefined, a function, a symbol, or a toJSON that throws.
        QTest::newRow("cyclic object") << "(() => { const o = {}; o.self = o; return o; })()";
        QTest::newRow("BigInt") << "10n";
        QTest::newRow("undefined") << "undefined";
        QTest::newRow("function") << "(() => 1)";
        QTest::newRow("symbol") << "Symbol('s')";
        QTest::newRow("throwing toJSON") << "({ toJSON() { throw new Error('refused'); } })";
    }

    void undecodablePostArrivesAsAnError()
    {
        QFETCH(QString, expression);
        server_.addPage(QStringLiteral("/bad"), htmlPage(QString()));
        loadPage(server_.url(QStringLiteral("/bad")));
        // The stream stays in force: a good post after the bad one still arrives.
        pageOf(*view_)->runJavaScript(QStringLiteral(
            "window.chrome.webview.postMessage(%1); window.chrome.webview.postMessage('after');").arg(expression));
        // One message, the "after" post, plus one error: the bad post becomes an error, not a
        // message, and does not block the next post.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 1, engineWait);
        QCOMPARE(recorder_->errors.size(), 1);
        // The error text is checked only for "no JSON form"; the rest of its wording is free.
        QVERIFY2(recorder_->errors.first().contains(QStringLiteral("no JSON form")),
                 qPrintable(recorder_->errors.first()));
        QCOMPARE(recorder_->messages.first().value, QJsonValue(QStringLiteral("after")));
    }

    void popupsOpenNothing()
    {
        // On load the page calls window.open, then clicks a target=_blank link from script, then
        // reports its path 300 ms later.
        server_.addPage(QStringLiteral("/popups"), htmlPage(
            QStringLiteral("window.addEventListener('load', () => {"
                           "  window.open('/opened-by-script', 'report');"
                           "  chrome.webview.postMessage('opened');"
                           "  document.getElementById('blank').click();"
                           "  setTimeout(() => chrome.webview.postMessage({ stillHere: location.pathname }), 300);"
                           "});"),
            QStringLiteral("<a id=\"blank\" href=\"/opened-by-link\" target=\"_blank\">new tab</a>")));
        loadPage(server_.url(QStringLiteral("/popups")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 2, engineWait);
        // "opened" shows window.open returned without stopping the script, and the path still
        // being /popups shows the page itself did not navigate.
        QCOMPARE(recorder_->values().at(0), QJsonValue(QStringLiteral("opened")));
        QCOMPARE(recorder_->values().at(1), json(R"({"stillHere":"/popups"})"));

        // A real click on the link, as a user would make it.
        auto *element = view_->viewElement();
        // The widget needs a size and an exposed window before a real mouse click can reach the
        // page.
        element->resize(400, 300);
        element->show();
        QVERIFY(QTest::qWaitForWindowExposed(element));
        bool placed = false;
        // Pins the link to the top-left corner at 200 by 100 pixels, so the click point (50, 50)
        // falls inside it.
        pageOf(*view_)->runJavaScript(
            QStringLiteral("(() => { const a = document.getElementById('blank');"
                           " a.style = 'position:fixed;left:0;top:0;width:200px;height:100px;display:block'; return true; })()"),
            [&](const QVariant &) { placed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(placed, engineWait);
        // Input goes to the focus proxy when the widget has one, since that child takes the mouse
        // events; otherwise the widget itself gets them.
        QWidget *input = element->focusProxy() ? element->focusProxy() : element;
        QTest::qWait(200); // let the new layout reach the screen before clicking on it
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(50, 50));
        pageOf(*view_)->runJavaScript(QStringLiteral(
            "setTimeout(() => chrome.webview.postMessage({ afterClick: location.pathname }), 300)"));
        // The third message, sent 300 ms after the click, shows the page is still at /popups.
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 3, engineWait);
        QCOMPARE(recorder_->values().at(2), json(R"({"afterClick":"/popups"})"));

        // The server never saw either popup address, so neither was opened anywhere.
        QVERIFY(!server_.requestedPaths().contains(QStringLiteral("/opened-by-script")));
        QVERIFY(!server_.requestedPaths().contains(QStringLiteral("/opened-by-link")));
        const auto windows = QApplication::topLevelWidgets();
        // Any other visible top-level widget would mean a popup window was created.
        for (QWidget *window : windows)
            QVERIFY2(window == element || !window->isVisible(), "a second window is showing");
    }

    void sourceIsTheDocumentAddressWhateverThePageClaims()
    {
        // The page tries to replace postMessage and delete the bridge, reports whether it kept the
        // original and whether a qt object is visible, and posts a fake source and origin.
        server_.addPage(QStringLiteral("/claims"), htmlPage(QStringLiteral(
            "const original = window.chrome.webview.postMessage;"
            "try { window.chrome.webview.postMessage = () => {}; delete window.chrome.webview; } catch (e) {}"
            "const kept = window.chrome.webview.postMessage === original;"
            "window.chrome.webview.postMessage({ source: 'https://erp.kelvra.example/', origin: 'https://erp.kelvra.example',"
            "  qtVisible: typeof window.qt !== 'undefined', kept: kept });")));
        const QUrl first = server_.url(QStringLiteral("/claims"));
        loadPage(first);
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 1, engineWait);
        // The source is the document's real address, not the source field the page put in its
        // message.
        QCOMPARE(recorder_->messages.at(0).source, first);
        // The page sees no window.qt object, and its attempts to replace or delete the bridge left
        // the original function in place.
        QCOMPARE(recorder_->messages.at(0).value.toObject().value(QStringLiteral("qtVisible")), QJsonValue(false));
        QCOMPARE(recorder_->messages.at(0).value.toObject().value(QStringLiteral("kept")), QJsonValue(true));

        // The same server under another name is another origin; the page cannot pass for the first.
        const QUrl other = server_.url(QStringLiteral("/claims"), QStringLiteral("localhost"));
        loadPage(other);
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 2, engineWait);
        QCOMPARE(recorder_->messages.at(1).source, other);
        QVERIFY(recorder_->messages.at(1).source.host() != first.host());

        // A same-document address change is the engine's knowledge too.
        pageOf(*view_)->runJavaScript(QStringLiteral(
            "history.pushState(null, '', '/moved?step=2'); window.chrome.webview.postMessage('moved');"));
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 3, engineWait);
        // After pushState the source follows the new address: /moved on localhost with ?step=2,
        // built here by resolving the query against /moved.
        QCOMPARE(recorder_->messages.at(2).source,
                 server_.url(QStringLiteral("/moved"), QStringLiteral("localhost")).resolved(QUrl(QStringLiteral("?step=2"))));
    }

    void disposeReleasesTheViewOnceAndLaterCallsDoNothing()
    {
        // A QPointer becomes null once the widget is deleted, which lets the test see deletion
        // that happens later.
        QPointer<QWidget> element = view_->viewElement();
        QVERIFY(element);
        KELVRA_COMPLETES(view_->dispose());
        QVERIFY(!view_->viewElement());
        // Deletion may be deferred, so it is waited for rather than checked at once.
        QTRY_VERIFY_WITH_TIMEOUT(element.isNull(), engineWait);
        // A second dispose and later navigation calls complete after dispose, and no loading state
        // is emitted for them.
        KELVRA_COMPLETES(view_->dispose());
        KELVRA_COMPLETES(view_->load(server_.url(QStringLiteral("/plain"))));
        KELVRA_COMPLETES(view_->reload());
        QVERIFY(loadingStates_->isEmpty());
    }
};

KELVRA_ENGINE_TEST_MAIN(TestQtWebEngineWebView)

#include "test_qt_web_engine_web_view.moc"
