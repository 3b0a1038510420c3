/*
 * Checks the JavaScript shim prelude by running it in a real QWebEnginePage against a recording
 * version of window.chrome.webview. Each test function, and each data row, gets a fresh page from
 * init. There the recording channel script is inserted ahead of the prelude, and both run at
 * document creation in the main world. Tests then call postMessage on window.NativeDownloads and
 * window.ExternalBrowser through evaluate, which blocks until runJavaScript's asynchronous
 * callback answers, and read back window.__posted. The last test checks that pageBridgeScript
 * joins three script files from the source tree in a fixed order.
 */
#include "bridge/page_bridge_script.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <optional>

using namespace kelvra;

namespace {

// Stands in for the host channel: keeps every posted value as its JavaScript type and JSON text,
// and the last value itself for identity checks.
const char *const recordingChannel = R"(
window.__posted = [];
window.__recordPost = function (value) {
  window.__lastPosted = value;
  window.__posted.push({ kind: Array.isArray(value) ? 'array' : (value === null ? 'null' : typeof value),
                         json: JSON.stringify(value) });
};
window.chrome = { webview: { postMessage: window.__recordPost } };
)";

QString shimPrelude()
{
    // Returns an empty string if the resource cannot be opened, and initTestCase treats that as a
    // failure.
    pageBridgeScript(); // makes sure the resources are registered
    QFile file(QStringLiteral(":/bridge/shim_prelude.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// DocumentCreation runs the script before any of the page's own content. MainWorld puts its
// globals in the same world that runJavaScript uses by default, so evaluate can see them.
// Subframes are left out, so only the top frame is prepared.
QWebEngineScript documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

class ShimPreludeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void postsPayload_data();
    void postsPayload();
    void looksUpChannelAtCallTime_data();
    void looksUpChannelAtCallTime();
    void throwsPageTypeErrorWithoutChannel_data();
    void throwsPageTypeErrorWithoutChannel();
    void assemblesScriptsInOrder();

private:
    QVariant evaluate(const QString &script);
    void addShimColumn();

    // Created once in initTestCase and parented to the test object, so every page in the run
    // shares it.
    QWebEngineProfile *profile_ = nullptr;
    // Rebuilt in init and deleted in cleanup, so window.__posted starts empty for every data row.
    QWebEnginePage *page_ = nullptr;
};

void ShimPreludeTest::initTestCase()
{
    // A profile built without a storage name is off the record, so nothing persists between runs.
    profile_ = new QWebEngineProfile(this);
    QVERIFY(!shimPrelude().isEmpty());
}

void ShimPreludeTest::init()
{
    page_ = new QWebEnginePage(profile_, this);
    page_->scripts().insert(documentScript(QStringLiteral("recording channel"),
                                           QString::fromUtf8(recordingChannel)));
    page_->scripts().insert(documentScript(QStringLiteral("shim prelude"), shimPrelude()));
    // The spy is attached before setHtml so a fast loadFinished cannot be missed.
    QSignalSpy loaded(page_, &QWebEnginePage::loadFinished);
    // The base URL gives the page an https origin instead of about:blank.
    page_->setHtml(QStringLiteral("<!doctype html><title>t</title><p>page</p>"),
                   QUrl(QStringLiteral("https://erp.kelvra.example/")));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
    QCOMPARE(loaded.first().first().toBool(), true);
    // Proves that the recording channel script ran before any test touches the shims.
    QCOMPARE(evaluate(QStringLiteral("typeof window.__recordPost")).toString(), QStringLiteral("function"));
}

void ShimPreludeTest::cleanup()
{
    delete page_;
    page_ = nullptr;
}

// Runs a script in the page and waits up to 20 seconds for its value. On timeout it returns the
// text "<no answer>", which fails any comparison that follows.
QVariant ShimPreludeTest::evaluate(const QString &script)
{
    // The slot lives in a shared_ptr so that a callback arriving after the wait gave up still
    // writes to live memory, not to a dead local.
    auto result = std::make_shared<std::optional<QVariant>>();
    page_->runJavaScript(script, [result](const QVariant &value) { *result = value; });
    if (!QTest::qWaitFor([result] { return result->has_value(); }, 20000))
        return QStringLiteral("<no answer>");
    return **result;
}

void ShimPreludeTest::addShimColumn()
{
    QTest::addColumn<QString>("shim");
}

void ShimPreludeTest::postsPayload_data()
{
    addShimColumn();
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");

    // Expected outcomes, one case each: JSON text that parses is posted as the parsed value, and
    // text that does not parse is posted as the string itself. In the "JSON text of a string" row
    // the argument parses to the record text, so the expected json is that text quoted once more.
    // It is built by serialising a one-element array and stripping its brackets. Non-string
    // arguments are posted unchanged.
    const QString record = QStringLiteral(R"({"type":"download","fileName":"a.txt","content":"x"})");
    for (const char *shim : {"NativeDownloads", "ExternalBrowser"}) {
        // addRow returns a reference to the new row, and the lambda returns its address so each
        // case can be streamed with "*row(...) <<". Names come out as, for example,
        // "NativeDownloads: empty text".
        auto row = [shim](const char *name) { return &QTest::addRow("%s: %s", shim, name); };
        *row("JSON text of a record") << shim << QStringLiteral("JSON.stringify(%1)").arg(record)
                                      << "object" << record;
        *row("record itself") << shim << QStringLiteral("(%1)").arg(record) << "object" << record;
        *row("text that is not JSON") << shim << "'{not json'" << "string" << R"("{not json")";
        *row("empty text") << shim << "''" << "string" << R"("")";
        *row("JSON text of a string") << shim << QStringLiteral("JSON.stringify(JSON.stringify(%1))").arg(record)
                                      << "string"
                                      << QString::fromUtf8(QJsonDocument(QJsonArray{record})
                                                               .toJson(QJsonDocument::Compact))
                                             .mid(1)
                                             .chopped(1);
        *row("JSON text of an array") << shim << "'[1, \"a\"]'" << "array" << R"([1,"a"])";
        *row("JSON text of a number") << shim << "' 42 '" << "number" << "42";
        *row("JSON text of null") << shim << "'null'" << "null" << "null";
        *row("number") << shim << "7" << "number" << "7";
        *row("boolean") << shim << "false" << "boolean" << "false";
        *row("null") << shim << "null" << "null" << "null";
        *row("array") << shim << "[{\"type\":\"download\"}]" << "array" << R"([{"type":"download"}])";
    }
}

void ShimPreludeTest::postsPayload()
{
    QFETCH(QString, shim);
    QFETCH(QString, argument);
    QFETCH(QString, kind);
    QFETCH(QString, json);

    // The call is wrapped in an arrow function so that postMessage's return value comes back as a
    // word, "undefined" or "value", rather than as a raw variant.
    const QVariant returned = evaluate(
        QStringLiteral("(() => { const r = window.%1.postMessage(%2); return r === undefined ? 'undefined' : 'value'; })()")
            .arg(shim, argument));
    QCOMPARE(returned.toString(), QStringLiteral("undefined"));
    // The page serialises its own record list and C++ parses it, so kind and json are compared
    // exactly as the page saw them. Exactly one entry means one call posts once.
    const QJsonDocument posted = QJsonDocument::fromJson(
        evaluate(QStringLiteral("JSON.stringify(window.__posted)")).toString().toUtf8());
    QCOMPARE(posted.array().size(), 1);
    QCOMPARE(posted.array().first().toObject().value(QLatin1String("kind")).toString(), kind);
    QCOMPARE(posted.array().first().toObject().value(QLatin1String("json")).toString(), json);
}

void ShimPreludeTest::looksUpChannelAtCallTime_data()
{
    addShimColumn();
    QTest::newRow("NativeDownloads") << "NativeDownloads";
    QTest::newRow("ExternalBrowser") << "ExternalBrowser";
}

// The channel is replaced after the prelude has run. The shim must reach the new channel rather
// than the recording one, must pass the same object by identity and not a copy, and must expose
// only postMessage as an own key.
void ShimPreludeTest::looksUpChannelAtCallTime()
{
    QFETCH(QString, shim);
    // A channel that arrives after the shims were built, and an object that must arrive as is.
    const QVariant result = evaluate(QStringLiteral(R"((() => {
        const seen = [];
        window.chrome = { webview: { postMessage(value) { seen.push(value); } } };
        const record = { type: 'openExternalUrl', url: 'https://a.example' };
        window.%1.postMessage(record);
        return seen.length === 1 && seen[0] === record && window.__posted.length === 0
            && Object.keys(window.%1).join() === 'postMessage';
    })())").arg(shim));
    QCOMPARE(result.toBool(), true);
}

// Three ways to lose the channel: no chrome, chrome without webview, and a postMessage that is not
// callable. Each is crossed with both shims.
void ShimPreludeTest::throwsPageTypeErrorWithoutChannel_data()
{
    addShimColumn();
    QTest::addColumn<QString>("removeChannel");
    for (const char *shim : {"NativeDownloads", "ExternalBrowser"}) {
        QTest::addRow("%s: no chrome", shim) << shim << "delete window.chrome;";
        QTest::addRow("%s: no webview", shim) << shim << "window.chrome = {};";
        QTest::addRow("%s: postMessage not a function", shim) << shim << "window.chrome.webview = { postMessage: 1 };";
    }
}

void ShimPreludeTest::throwsPageTypeErrorWithoutChannel()
{
    QFETCH(QString, shim);
    QFETCH(QString, removeChannel);
    // %2 removes the channel before the call. The instanceof check uses the page's own TypeError.
    // Any other error is returned as its text, so a failing row shows what was thrown.
    const QVariant result = evaluate(QStringLiteral(R"((() => {
        %2
        try {
            window.%1.postMessage('{"type":"download"}');
            return 'no error';
        } catch (error) {
            return error instanceof TypeError ? 'TypeError' : String(error);
        }
    })())").arg(shim, removeChannel));
    QCOMPARE(result.toString(), QStringLiteral("TypeError"));
}

void ShimPreludeTest::assemblesScriptsInOrder()
{
    auto source = [](const char *name) {
        // Reads straight from the source directory given at build time, not from the compiled
        // resources. The comparison therefore ties the bundled script to the files on disk.
        QFile file(QStringLiteral(KELVRA_SOURCE_DIR "/src/bridge/js/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const QString prelude = source("shim_prelude.js");
    // Guards against the case where every file is missing, since empty strings would then compare
    // equal.
    QVERIFY(!prelude.isEmpty());
    // Order matters: the prelude must come before both bridges.
    QCOMPARE(pageBridgeScript(),
             prelude + source("download_bridge.js") + source("external_browser_bridge.js"));
}

int main(int argc, char *argv[])
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only takes effect if it is set
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A QGuiApplication is enough because the test shows no widgets.
    QGuiApplication app(argc, argv);
    ShimPreludeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_shim_prelude.moc"
