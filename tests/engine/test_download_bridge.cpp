// The download bridge in real pages: which clicks and calls become download messages, with
// exactly which members, and which are left to the web view.

#include "support/bridge_page_harness.h"

#include <QtTest>

#include <memory>

using kelvra::test::BridgePageHarness;
using kelvra::test::kEngineWaitMs;

namespace {

// Each bridge logs its banner once at info level when it installs; the tests count these lines to
// check how many times each bridge acted.
const QString kDownloadBanner = QStringLiteral("[KELVRA NATIVE DOWNLOAD BRIDGE] KELVRA-ERP-WRAPPER-2026.07.31-V4.2");
const QString kExternalBanner = QStringLiteral("[KELVRA EXTERNAL BROWSER BRIDGE] KELVRA-ERP-WRAPPER-2026.07.31-V4.2");
// Every failed link download logs one error that starts with this text.
const QString kFailedPrefix = QStringLiteral("[KELVRA NATIVE DOWNLOAD] Failed");

// Wraps a body in a minimal HTML document for the harness to load.
QString document(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><title>Downloads</title></head><body>%1</body></html>").arg(body);
}

// A download link whose address is a blob built by the page from parts (a JS array literal).
QString blobLink(const QString &linkHtml, const QString &blobParts, const QString &blobOptions)
{
    // The script runs after the anchor is parsed, so the link must carry id 'link'; the parts and
    // options are inserted as raw JS source.
    return linkHtml
           + QStringLiteral("<script>document.getElementById('link').href = URL.createObjectURL(new Blob(%1, %2));"
                            "</script>")
                 .arg(blobParts, blobOptions);
}

// Builds the record as JSON text with the members in a fixed order. Values are inserted without
// escaping, so callers pass only text with no quotes or backslashes.
QString downloadRecord(const QString &fileName, const QString &mimeType, const QString &encoding, const QString &content)
{
    return QStringLiteral("{\"type\":\"download\",\"fileName\":\"%1\",\"mimeType\":\"%2\",\"encoding\":\"%3\","
                          "\"content\":\"%4\"}")
        .arg(fileName, mimeType, encoding, content);
}

// What the recording shim keeps for a download record posted through NativeDownloads.
QString downloadMessage(const QString &fileName, const QString &mimeType, const QString &encoding, const QString &content)
{
    // The recording shim stores each posted text after the name of the object that received it.
    return QStringLiteral("NativeDownloads ") + downloadRecord(fileName, mimeType, encoding, content);
}

// click() dispatches a synthetic click, which passes through the bridge's listener before the
// link's own.
const QString kClickLink = QStringLiteral("document.getElementById('link').click()");

// The link's own listener runs only when the bridge let the click through.
const QString kWatchLink = QStringLiteral(
    "<script>document.getElementById('link').addEventListener('click', (event) => {"
    " window.__linkSaw = event.defaultPrevented ? 'prevented' : 'not prevented'; event.preventDefault(); });</script>");

// Stands in for the engine's FileReader; `outcome` decides how its read ends.
QString fakeFileReader(const QString &outcome)
{
    // readAsDataURL defers the outcome with setTimeout, so the read ends asynchronously as a real
    // one would. The outcome is an arrow function inside the method, so its this is the reader.
    return QStringLiteral("window.FileReader = class extends EventTarget {"
                          " constructor() { super(); this.result = null; this.error = null; }"
                          " readAsDataURL(blob) { setTimeout(() => { %1 }); } };")
        .arg(outcome);
}

} // namespace

// initTestCase creates one harness shared by most tests, and each test loads a fresh document into
// it. bridgeRunTwiceActsOnce builds its own harness.
class TestDownloadBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { harness_ = std::make_unique<BridgePageHarness>(); }
    void cleanupTestCase() { harness_.reset(); }

    void installsOnceWithBanner()
    {
        // An empty body is enough, since the bridge installs with every document.
        QVERIFY(harness_->load(document(QString())));
        // The install flag and the public function are the only names the bridge puts on window.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__KELVRA_NATIVE_DOWNLOAD_BRIDGE__ === true")), QVariant(true));
        QCOMPARE(harness_->evaluate(QStringLiteral("typeof window.kelvraNativeDownload")), QVariant(QStringLiteral("function")));
        // The banner is awaited rather than read at once, and it must appear exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(harness_->consoleMessages(QWebEnginePage::InfoMessageLevel).count(kDownloadBanner), 1,
                                  kEngineWaitMs);
        // Nothing private leaks onto the page.
        QCOMPARE(harness_->evaluate(QStringLiteral(
                     "['postDownload', 'forwardAnchorDownload'].filter((name) => name in window).length")),
                 QVariant(0));
    }

    void linkClickSendsDownload_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("expected");

        // The expected message carries the link's download name, the blob's type, base64 encoding
        // and the blob's bytes in base64.
        QTest::newRow("blob with name and type")
            << blobLink(QStringLiteral("<a id='link' download='report.csv'>CSV</a>"), QStringLiteral("['a,b\\n1,2\\n']"),
                        QStringLiteral("{type: 'text/csv'}"))
            << kClickLink << downloadMessage("report.csv", "text/csv", "base64", "YSxiCjEsMgo=");
        // The click lands on an element two levels inside the link and bubbles up; the bridge must
        // take it over through the enclosing link.
        QTest::newRow("click on an element nested inside the link")
            << blobLink(QStringLiteral("<a id='link' download='nested.txt'><span><b id='inner'>icon</b></span></a>"),
                        QStringLiteral("['hi']"), QStringLiteral("{type: 'text/plain'}"))
            << QStringLiteral("document.getElementById('inner').dispatchEvent("
                              "new MouseEvent('click', {bubbles: true, cancelable: true}))")
            << downloadMessage("nested.txt", "text/plain", "base64", "aGk=");
        // A download attribute with no value makes the bridge use the name 'download'.
        QTest::newRow("empty download attribute")
            << blobLink(QStringLiteral("<a id='link' download>PDF</a>"), QStringLiteral("['x']"),
                        QStringLiteral("{type: 'application/pdf'}"))
            << kClickLink << downloadMessage("download", "application/pdf", "base64", "eA==");
        QTest::newRow("binary bytes")
            << blobLink(QStringLiteral("<a id='link' download='raw.bin'>raw</a>"),
                        QStringLiteral("[new Uint8Array([0, 255, 128, 10])]"), QStringLiteral("{type: 'image/png'}"))
            << kClickLink << downloadMessage("raw.bin", "image/png", "base64", "AP+ACg==");
        // The engine labels a fetched typeless blob text/plain, so a page fetch stands in for a
        // response that carries no type at all.
        QTest::newRow("fetched blob without type")
            << blobLink(QStringLiteral("<a id='link' download='raw.bin'>raw</a>"),
                        QStringLiteral("[new Uint8Array([0, 255, 128, 10])]"), QStringLiteral("{}"))
                   + QStringLiteral("<script>const engineFetch = window.fetch; window.fetch = (address) =>"
                                    " engineFetch(address).then((r) => r.arrayBuffer()).then((bytes) => new Response(bytes));"
                                    "</script>")
            << kClickLink << downloadMessage("raw.bin", "application/octet-stream", "base64", "AP+ACg==");
        // An empty blob still posts a message, with empty content.
        QTest::newRow("empty blob")
            << blobLink(QStringLiteral("<a id='link' download='empty.txt'>empty</a>"), QStringLiteral("[]"),
                        QStringLiteral("{type: 'text/plain'}"))
            << kClickLink << downloadMessage("empty.txt", "text/plain", "base64", QString());
        // The data URL's percent escapes are decoded to bytes, and those bytes are posted in
        // base64.
        QTest::newRow("percent-encoded data link")
            << QStringLiteral("<a id='link' download='note.txt' href='data:text/plain,Hello%2C%20W%C3%B6rld%21'>note</a>")
            << kClickLink << downloadMessage("note.txt", "text/plain", "base64", "SGVsbG8sIFfDtnJsZCE=");
        QTest::newRow("base64 data link")
            << QStringLiteral("<a id='link' download='raw.bin' href='data:application/octet-stream;base64,AP+ACg=='>raw</a>")
            << kClickLink << downloadMessage("raw.bin", "application/octet-stream", "base64", "AP+ACg==");
        // The target attribute does not open a window here; the only result is the download
        // message.
        QTest::newRow("blob link with target _blank is a download only")
            << blobLink(QStringLiteral("<a id='link' target='_blank' download='report.csv'>CSV</a>"),
                        QStringLiteral("['a,b\\n1,2\\n']"), QStringLiteral("{type: 'text/csv'}"))
            << kClickLink << downloadMessage("report.csv", "text/csv", "base64", "YSxiCjEsMgo=");
        // A middle-button click with Ctrl and Shift held is treated like a plain click.
        QTest::newRow("middle button with modifiers")
            << blobLink(QStringLiteral("<a id='link' download='nested.txt'>x</a>"), QStringLiteral("['hi']"),
                        QStringLiteral("{type: 'text/plain'}"))
            << QStringLiteral("document.getElementById('link').dispatchEvent(new MouseEvent('click',"
                              " {bubbles: true, cancelable: true, button: 1, ctrlKey: true, shiftKey: true}))")
            << downloadMessage("nested.txt", "text/plain", "base64", "aGk=");
        QTest::newRow("blob revoked right after the click")
            << blobLink(QStringLiteral("<a id='link' download='late.txt'>late</a>"), QStringLiteral("['hi']"),
                        QStringLiteral("{type: 'text/plain'}"))
            << QStringLiteral("{ const link = document.getElementById('link'); link.click(); URL.revokeObjectURL(link.href); }")
            << downloadMessage("late.txt", "text/plain", "base64", "aGk=");
    }

    // kWatchLink is appended so the test can see whether the link's own listener ran. Exactly one
    // message must be posted.
    void linkClickSendsDownload()
    {
        QFETCH(QString, body);
        QFETCH(QString, action);
        QFETCH(QString, expected);

        QVERIFY(harness_->load(document(body + kWatchLink)));
        harness_->evaluate(action);
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted(), QStringList{expected}, kEngineWaitMs);
        // Taken over: the web view and the link's own listeners never saw the click.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
        // The page address is still the base address, so the click did not navigate.
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
    }

    // Each row must reach the link's own listener undisturbed and post nothing.
    void linkClickLeftAlone_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");

        QTest::newRow("blob link without download attribute")
            << blobLink(QStringLiteral("<a id='link'>blob</a>"), QStringLiteral("['hi']"), QStringLiteral("{}"))
            << kClickLink;
        QTest::newRow("http link with download attribute")
            << QStringLiteral("<a id='link' download='file.txt' href='http://bridge.test/file.txt'>file</a>") << kClickLink;
        QTest::newRow("https link with download attribute")
            << QStringLiteral("<a id='link' download href='https://files.example/file.txt'>file</a>") << kClickLink;
        QTest::newRow("download link without address")
            << QStringLiteral("<a id='link' download='file.txt'>file</a>") << kClickLink;
        // The link is built in script and never inserted, so it carries its own copy of the watch
        // listener.
        QTest::newRow("blob link not attached to the document")
            << QStringLiteral("<p>detached</p>")
            << QStringLiteral("{ const link = document.createElement('a'); link.download = 'detached.txt';"
                              " link.href = URL.createObjectURL(new Blob(['hi']));"
                              " link.addEventListener('click', (event) => {"
                              " window.__linkSaw = event.defaultPrevented ? 'prevented' : 'not prevented';"
                              " event.preventDefault(); });"
                              " link.click(); }");
    }

    void linkClickLeftAlone()
    {
        QFETCH(QString, body);
        QFETCH(QString, action);

        // The watch script is added only when the body contains the link; otherwise its
        // getElementById would return null and the script would throw.
        QVERIFY(harness_->load(document(body + (body.contains(QStringLiteral("id='link'")) ? kWatchLink : QString()))));
        harness_->evaluate(action);
        // 'not prevented' shows that the listener ran and the bridge did not cancel the click. The
        // listener then cancels it itself, so the web view does not follow the link.
        QTRY_COMPARE_WITH_TIMEOUT(harness_->evaluate(QStringLiteral("window.__linkSaw")),
                                  QVariant(QStringLiteral("not prevented")), kEngineWaitMs);
        // After the listener has run, a short extra wait lets any late post show up before
        // checking that there is none.
        QTest::qWait(300);
        QCOMPARE(harness_->posted(), QStringList());
    }

    // Each row is one call of kelvraNativeDownload, and the record the shim is expected to
    // receive.
    void scriptDownload_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expected");

        // With no arguments the defaults are download.txt, application/octet-stream, utf8 encoding
        // and empty content.
        QTest::newRow("no arguments") << QStringLiteral("window.kelvraNativeDownload()")
                                      << downloadMessage("download.txt", "application/octet-stream", "utf8", QString());
        // The arguments come in the order name, type, content, encoding, so the content comes
        // before the encoding.
        QTest::newRow("all arguments, content before encoding")
            << QStringLiteral("window.kelvraNativeDownload('a.bin', 'application/pdf', 'QUJD', 'base64')")
            << downloadMessage("a.bin", "application/pdf", "base64", "QUJD");
        // The expected text is written out by hand because downloadRecord does not escape. The
        // newline and quotes arrive JSON-escaped, and é arrives as itself.
        QTest::newRow("text content")
            << QStringLiteral("window.kelvraNativeDownload('note.txt', 'text/plain', 'h\\u00e9llo\\n\"quoted\"')")
            << QStringLiteral("NativeDownloads {\"type\":\"download\",\"fileName\":\"note.txt\",\"mimeType\":\"text/plain\","
                              "\"encoding\":\"utf8\",\"content\":\"h\u00e9llo\\n\\\"quoted\\\"\"}");
        // 0 is falsy, so it gives the default empty content rather than "0".
        QTest::newRow("zero content")
            << QStringLiteral("window.kelvraNativeDownload('zero.txt', 'text/plain', 0)")
            << downloadMessage("zero.txt", "text/plain", "utf8", QString());
        // null, '', false and NaN are each falsy, so every argument falls back to its default.
        QTest::newRow("falsy arguments take defaults")
            << QStringLiteral("window.kelvraNativeDownload(null, '', false, NaN)")
            << downloadMessage("download.txt", "application/octet-stream", "utf8", QString());
        // Truthy values that are not strings are passed through as they are, so the JSON holds a
        // number or a boolean where text would be expected.
        QTest::newRow("non-string values keep their own JSON form")
            << QStringLiteral("window.kelvraNativeDownload(42, 'text/plain', 7, true)")
            << QStringLiteral("NativeDownloads {\"type\":\"download\",\"fileName\":42,\"mimeType\":\"text/plain\","
                              "\"encoding\":true,\"content\":7}");
    }

    void scriptDownload()
    {
        QFETCH(QString, call);
        QFETCH(QString, expected);

        QVERIFY(harness_->load(document(QString())));
        // The call returns true, and the post has already been recorded when it returns, so no
        // wait is needed.
        QCOMPARE(harness_->evaluate(call), QVariant(true));
        QCOMPARE(harness_->posted(), QStringList{expected});
    }

    // Each row breaks the NativeDownloads shim in a different way before the call.
    void scriptDownloadWithoutShim_data()
    {
        QTest::addColumn<QString>("breakShim");

        QTest::newRow("shim deleted") << QStringLiteral("delete window.NativeDownloads;");
        QTest::newRow("shim replaced without postMessage") << QStringLiteral("window.NativeDownloads = {};");
        QTest::newRow("postMessage not a function")
            << QStringLiteral("window.NativeDownloads = { postMessage: 'send' };");
        QTest::newRow("shim replaced by a non-object") << QStringLiteral("window.NativeDownloads = 0;");
    }

    void scriptDownloadWithoutShim()
    {
        QFETCH(QString, breakShim);

        QVERIFY(harness_->load(document(QString())));
        // With no usable postMessage the call returns false and posts nothing, and it does not
        // throw.
        QCOMPARE(harness_->evaluate(breakShim + QStringLiteral("window.kelvraNativeDownload('a.txt', 'text/plain', 'x')")),
                 QVariant(false));
        QCOMPARE(harness_->posted(), QStringList());
    }

    void scriptDownloadShimReplaced()
    {
        // The shim is looked up at each call, so a page's own replacement receives the text.
        QVERIFY(harness_->load(document(QString())));
        // The joined result is the call's return value followed by every text the page's
        // replacement received; 'true|' plus one record means exactly one text, sent with default
        // values.
        QCOMPARE(harness_->evaluate(QStringLiteral(
                     "window.__texts = []; window.NativeDownloads = { postMessage: (text) => window.__texts.push(text) };"
                     "[window.kelvraNativeDownload('a.txt'), ...window.__texts].join('|')")),
                 QVariant(QStringLiteral("true|") + downloadRecord("a.txt", "application/octet-stream", "utf8", QString())));
    }

    void scriptDownloadShimThrows()
    {
        QVERIFY(harness_->load(document(QString())));
        // The shim's exception is not caught by kelvraNativeDownload; it reaches the caller, so
        // the string 'returned' is never produced.
        QCOMPARE(harness_->evaluate(QStringLiteral(
                     "window.NativeDownloads = { postMessage() { throw new Error('no host channel'); } };"
                     "try { window.kelvraNativeDownload('a.txt'); 'returned'; } catch (error) { error.message; }")),
                 QVariant(QStringLiteral("no host channel")));
    }

    void linkClickWithoutShimDoesNothing()
    {
        // The replacement records when the bridge consults it, so the test knows the read is over.
        QVERIFY(harness_->load(document(
            blobLink(QStringLiteral("<a id='link' download='a.txt'>a</a>"), QStringLiteral("['hi']"), QStringLiteral("{}"))
            + kWatchLink)));
        // A getter that returns undefined makes the shim unusable, and it records that the bridge
        // looked it up.
        harness_->evaluate(QStringLiteral(
            "window.NativeDownloads = { get postMessage() { window.__consulted = true; return undefined; } };"));
        harness_->evaluate(kClickLink);
        QTRY_COMPARE_WITH_TIMEOUT(harness_->evaluate(QStringLiteral("window.__consulted === true")), QVariant(true),
                                  kEngineWaitMs);
        // The short extra wait gives any late post or error time to appear.
        QTest::qWait(100);
        QCOMPARE(harness_->posted(), QStringList());
        // Even with no shim to send to, the bridge still takes the click over, so the link's
        // listener never runs.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
        // A missing shim on the link path is silent: no error is logged.
        QCOMPARE(harness_->consoleMessages(QWebEnginePage::ErrorMessageLevel), QStringList());
    }

    // Each row sets up how the read or the post ends, and gives the expected posts and the text
    // the single error must contain; an empty error means success.
    void readOutcome_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("blobParts");
        QTest::addColumn<QStringList>("expectedPosted");
        QTest::addColumn<QString>("expectedError");

        // Revoking before the click makes the read fail with an error whose message contains
        // TypeError.
        QTest::newRow("blob revoked before the click")
            << QStringLiteral("URL.revokeObjectURL(document.getElementById('link').href);") << QStringLiteral("['hi']")
            << QStringList() << QStringLiteral("TypeError");
        // When the reader fails without its own error object, the bridge logs a generic message
        // instead.
        QTest::newRow("reader fails without an error")
            << fakeFileReader(QStringLiteral("this.onerror && this.onerror(new Event('error'));"))
            << QStringLiteral("['hi']") << QStringList() << QStringLiteral("Unable to read download");
        // When the reader has its own error, that error's message is used in the log.
        QTest::newRow("reader fails with its own error")
            << fakeFileReader(QStringLiteral("this.error = new Error('disk gone');"
                                             " this.onerror && this.onerror(new Event('error'));"))
            << QStringLiteral("['hi']") << QStringList() << QStringLiteral("disk gone");
        // What the engine gives when the data URL would pass its string-length limit.
        QTest::newRow("non-empty blob read as an empty data URL")
            << fakeFileReader(QStringLiteral("this.result = ''; this.onload && this.onload(new Event('load'));"))
            << QStringLiteral("['hi']") << QStringList() << QStringLiteral("Unable to read download");
        // The same empty result is accepted for an empty blob and posts empty content; only a
        // non-empty blob treats it as a failure.
        QTest::newRow("empty blob read as an empty data URL")
            << fakeFileReader(QStringLiteral("this.result = ''; this.onload && this.onload(new Event('load'));"))
            << QStringLiteral("[]") << QStringList{downloadMessage("a.txt", "text/csv", "base64", QString())}
            << QString();
        QTest::newRow("shim throws")
            << QStringLiteral("window.NativeDownloads = { postMessage() { throw new Error('no host channel'); } };")
            << QStringLiteral("['hi']") << QStringList() << QStringLiteral("no host channel");
    }

    // Success rows wait for the expected posts and require no error. Failure rows require exactly
    // one error with the failure prefix and the expected text, and no post.
    void readOutcome()
    {
        QFETCH(QString, setup);
        QFETCH(QString, blobParts);
        QFETCH(QStringList, expectedPosted);
        QFETCH(QString, expectedError);

        QVERIFY(harness_->load(
            document(blobLink(QStringLiteral("<a id='link' download='a.txt'>a</a>"), blobParts, QStringLiteral("{type: 'text/csv'}")))));
        harness_->evaluate(setup);
        harness_->evaluate(kClickLink);
        if (expectedError.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(harness_->posted(), expectedPosted, kEngineWaitMs);
            QCOMPARE(harness_->consoleMessages(QWebEnginePage::ErrorMessageLevel), QStringList());
            return;
        }
        // The error is logged asynchronously, after the read ends, so it is polled for before
        // being inspected.
        QTRY_VERIFY_WITH_TIMEOUT(!harness_->consoleMessages(QWebEnginePage::ErrorMessageLevel).isEmpty(), kEngineWaitMs);
        const QStringList errors = harness_->consoleMessages(QWebEnginePage::ErrorMessageLevel);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(kFailedPrefix), qPrintable(errors.first()));
        QVERIFY2(errors.first().contains(expectedError), qPrintable(errors.first()));
        QCOMPARE(harness_->posted(), expectedPosted);
    }

    void bridgeRunTwiceActsOnce()
    {
        // This harness is built with 2; the checks below expect one message for one click, one
        // post for one call, and each banner exactly once.
        BridgePageHarness twice(2);
        QVERIFY(twice.load(document(blobLink(QStringLiteral("<a id='link' download='report.csv'>CSV</a>"),
                                             QStringLiteral("['a,b\\n1,2\\n']"), QStringLiteral("{type: 'text/csv'}")))));
        twice.evaluate(kClickLink);
        const QString expected = downloadMessage("report.csv", "text/csv", "base64", "YSxiCjEsMgo=");
        QTRY_COMPARE_WITH_TIMEOUT(twice.posted(), QStringList{expected}, kEngineWaitMs);
        // A second message would come from a second listener reading the same blob; give it time.
        QTest::qWait(300);
        QCOMPARE(twice.posted(), QStringList{expected});
        // A direct script call also posts only once, raising the count from 1 to 2.
        QCOMPARE(twice.evaluate(QStringLiteral("window.kelvraNativeDownload('b.txt')")), QVariant(true));
        QCOMPARE(twice.posted().size(), 2);
        const QStringList info = twice.consoleMessages(QWebEnginePage::InfoMessageLevel);
        QCOMPARE(info.count(kDownloadBanner), 1);
        QCOMPARE(info.count(kExternalBanner), 1);
    }

    // Unlike the synthetic clicks above, this one goes through real mouse input on the view;
    // padding and font size give the link a large area to hit.
    void realMouseClickIsTakenOver()
    {
        QVERIFY(harness_->load(document(
            blobLink(QStringLiteral("<a id='link' download='mouse.csv' style='display:inline-block;padding:40px;"
                                    "font-size:30px'>Download CSV</a>"),
                     QStringLiteral("['a,b\\n1,2\\n']"), QStringLiteral("{type: 'text/csv'}"))
            + kWatchLink)));
        // Mouse events can be delivered only once the view has a focus proxy, so the test waits
        // for it first.
        QTRY_VERIFY_WITH_TIMEOUT(harness_->view().focusProxy() != nullptr, kEngineWaitMs);
        QVERIFY(harness_->mouseClick(QStringLiteral("#link")));
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted(),
                                  QStringList{downloadMessage("mouse.csv", "text/csv", "base64", "YSxiCjEsMgo=")},
                                  kEngineWaitMs);
        // The real click is taken over just like the synthetic ones, so the link's listener never
        // runs.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
    }

private:
    // Created in initTestCase and released in cleanupTestCase, so every test except
    // bridgeRunTwiceActsOnce uses the same page.
    std::unique_ptr<BridgePageHarness> harness_;
};

QTEST_MAIN(TestDownloadBridge)
#include "test_download_bridge.moc"
