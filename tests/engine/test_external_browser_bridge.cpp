// The external-browser bridge in real pages: window.open, the virtual pop-up it returns and
// links with target _blank, checked by the exact external messages that reach the shim.

#include "support/bridge_page_harness.h"

#include <QtTest>

#include <memory>

using kelvra::test::BridgePageHarness;
using kelvra::test::kEngineWaitMs;

namespace {

// Console line that the bridge logs when it installs; the tests count how often it appears.
const QString kExternalBanner = QStringLiteral("[KELVRA EXTERNAL BROWSER BRIDGE] KELVRA-ERP-WRAPPER-2026.07.31-V4.2");

// Wraps a body in a page titled Opener, the starting page of every load in these tests.
QString document(const QString &body)
{
    return QStringLiteral("<!doctype html><html><head><title>Opener</title></head><body>%1</body></html>").arg(body);
}

// The exact text expected at the shim for an address: the prefix "ExternalBrowser " followed by
// JSON. Both values go through jsString, the same quoting the tests use for script literals.
QString urlMessage(const QString &url, const QString &title)
{
    return QStringLiteral("ExternalBrowser {\"type\":\"openExternalUrl\",\"url\":%1,\"title\":%2}")
        .arg(BridgePageHarness::jsString(url), BridgePageHarness::jsString(title));
}

// Same as urlMessage, but for HTML content.
QString htmlMessage(const QString &html, const QString &title)
{
    return QStringLiteral("ExternalBrowser {\"type\":\"openExternalHtml\",\"html\":%1,\"title\":%2}")
        .arg(BridgePageHarness::jsString(html), BridgePageHarness::jsString(title));
}

// Sent well after every delay a case starts: pop-up timers fire in order, so once the sentinel
// has arrived, whatever a case was going to send has been sent.
const QString kSentinelScript = QStringLiteral(
    "setTimeout(() => { const sentinel = window.open('', 'sentinel');"
    " sentinel.document.write('<p>sentinel done</p>'); sentinel.document.close(); }, 700);");
// The sentinel's HTML has no title tag, so its message carries the window name "sentinel" as
// title.
const QString kSentinelMessage = htmlMessage(QStringLiteral("<p>sentinel done</p>"), QStringLiteral("sentinel"));

// Complete report whose title, Sales Q3, becomes the title in the messages of the report rows.
const QString kReport = QStringLiteral("<html><head><title>Sales Q3</title></head><body><h1>Sales</h1></body></html>");

// The link's own listener runs only when the bridge let the click through.
const QString kWatchLink = QStringLiteral(
    "<script>document.getElementById('link').addEventListener('click', (event) => {"
    " window.__linkSaw = event.defaultPrevented ? 'prevented' : 'not prevented'; event.preventDefault(); });</script>");

} // namespace

// One harness serves every test except bridgeRunTwiceActsOnce, and each test starts by loading its
// own document through it.
class TestExternalBrowserBridge : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { harness_ = std::make_unique<BridgePageHarness>(); }
    void cleanupTestCase() { harness_.reset(); }

    // Checks that the install flag is set, that the banner is logged exactly once, and that none
    // of the five listed helper names is reachable from window.
    void installsOnceWithBanner()
    {
        QVERIFY(harness_->load(document(QString())));
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__KELVRA_EXTERNAL_BROWSER_BRIDGE__ === true")), QVariant(true));
        // Console messages arrive asynchronously, so the count is polled.
        QTRY_COMPARE_WITH_TIMEOUT(harness_->consoleMessages(QWebEnginePage::InfoMessageLevel).count(kExternalBanner), 1,
                                  kEngineWaitMs);
        QCOMPARE(harness_->evaluate(QStringLiteral(
                     "['post', 'titleFromHtml', 'isIntermediateHtml', 'virtualPopup', 'sendHtmlSoon']"
                     ".filter((name) => name in window).length")),
                 QVariant(0));
    }

    // Rows hold the call, the name of the pop-up it returns and the messages posted. An empty call
    // posts nothing and takes the default name, as does a falsy name such as 0. about:blank is
    // dropped once trimmed, but About:Blank differs in case and is sent as an address. A relative
    // address is sent as written, not resolved against the page.
    void windowOpen_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QStringList>("expectedPosted");

        // Default title used when no usable window name is given.
        const QString kelvra = QStringLiteral("Kelvra ERP");
        QTest::newRow("no arguments") << QStringLiteral("window.open()") << kelvra << QStringList();
        QTest::newRow("address without name") << QStringLiteral("window.open('https://erp.example/help')") << kelvra
                                              << QStringList{urlMessage("https://erp.example/help", kelvra)};
        QTest::newRow("window name _blank") << QStringLiteral("window.open('https://erp.example/a', '_blank')")
                                            << QStringLiteral("_blank")
                                            << QStringList{urlMessage("https://erp.example/a", "_blank")};
        QTest::newRow("window features ignored")
            << QStringLiteral("window.open('https://erp.example/a', 'Help', 'width=200,height=100')")
            << QStringLiteral("Help") << QStringList{urlMessage("https://erp.example/a", "Help")};
        // Each \\n in the C++ literal becomes \n in the script. Only the outer white space is
        // trimmed, so the inner space in "a b" stays.
        QTest::newRow("address trimmed") << QStringLiteral("window.open(' \\n https://erp.example/a b \\t', 'W')")
                                         << QStringLiteral("W") << QStringList{urlMessage("https://erp.example/a b", "W")};
        QTest::newRow("about:blank") << QStringLiteral("window.open('about:blank', 'Report')") << QStringLiteral("Report")
                                     << QStringList();
        QTest::newRow("about:blank with blanks around")
            << QStringLiteral("window.open('  about:blank\\n', 'Report')") << QStringLiteral("Report") << QStringList();
        QTest::newRow("about:blank in other case") << QStringLiteral("window.open('About:Blank')") << kelvra
                                                   << QStringList{urlMessage("About:Blank", kelvra)};
        QTest::newRow("relative address unresolved") << QStringLiteral("window.open('reports/42?print=1', 'R')")
                                                     << QStringLiteral("R")
                                                     << QStringList{urlMessage("reports/42?print=1", "R")};
        QTest::newRow("falsy name") << QStringLiteral("window.open('https://erp.example/', 0)") << kelvra
                                    << QStringList{urlMessage("https://erp.example/", kelvra)};
        // A URL object and the number 7 reach the message in their text form.
        QTest::newRow("non-string values in text form")
            << QStringLiteral("window.open(new URL('https://erp.example/x?y=1'), 7)") << QStringLiteral("7")
            << QStringList{urlMessage("https://erp.example/x?y=1", "7")};
    }

    // The returned pop-up's name is read in the same script. The page URL staying at kBaseUrl
    // shows that the call navigated nothing.
    void windowOpen()
    {
        QFETCH(QString, call);
        QFETCH(QString, expectedName);
        QFETCH(QStringList, expectedPosted);

        QVERIFY(harness_->load(document(QString())));
        // Messages go out during the call, so they are all there when the script returns.
        QCOMPARE(harness_->evaluate(QStringLiteral("(%1).name").arg(call)), QVariant(expectedName));
        QCOMPARE(harness_->posted(), expectedPosted);
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
    }

    // Pins the exact own member names of the pop-up, its document and its body, so any member
    // added or removed fails the test. It also checks the pop-up's behaviour, and that none of it
    // posts anything.
    void popupHasExactlyItsMembers()
    {
        QVERIFY(harness_->load(document(QString())));
        harness_->evaluate(QStringLiteral("window.__popup = window.open('', 'Members');"));
        // Shorthand for running one expression in the page.
        const auto check = [this](const QString &expression) { return harness_->evaluate(expression); };
        QCOMPARE(check(QStringLiteral("Object.getOwnPropertyNames(window.__popup).sort().join()")),
                 QVariant(QStringLiteral(
                     "addEventListener,close,closed,document,focus,location,name,opener,print,removeEventListener")));
        QCOMPARE(check(QStringLiteral("Object.getOwnPropertyNames(window.__popup.document).sort().join()")),
                 QVariant(QStringLiteral("body,close,open,write,writeln")));
        QCOMPARE(check(QStringLiteral("Object.getOwnPropertyNames(window.__popup.document.body).join()")),
                 QVariant(QStringLiteral("innerHTML")));
        QCOMPARE(check(QStringLiteral("window.__popup.opener === window")), QVariant(true));
        QCOMPARE(check(QStringLiteral("window.__popup.document.open() === window.__popup.document")), QVariant(true));
        // moveTo is not a member, so calling it throws a TypeError.
        QCOMPARE(check(QStringLiteral("try { window.__popup.moveTo(0, 0); 'moved'; } catch (error) { error.name; }")),
                 QVariant(QStringLiteral("TypeError")));
        // Each read of location gives a new object with an empty href, so changing a copy that was
        // read, such as setting location.href, cannot reach the pop-up.
        QCOMPARE(check(QStringLiteral("const l1 = window.__popup.location; const l2 = window.__popup.location;"
                                      " [l1 !== l2, JSON.stringify(l1)].join()")),
                 QVariant(QStringLiteral("true,{\"href\":\"\"}")));
        // closed is read-only for the page and changes only by close().
        QCOMPARE(check(QStringLiteral("window.__popup.closed = true; window.__popup.closed")), QVariant(false));
        QCOMPARE(check(QStringLiteral("window.__popup.close(); window.__popup.closed")), QVariant(true));
        QCOMPARE(check(QStringLiteral("window.__popup.focus(); window.__popup.addEventListener('unload', () => {});"
                                      " window.__popup.removeEventListener('unload', () => {}); 'done'")),
                 QVariant(QStringLiteral("done")));
        QCOMPARE(harness_->posted(), QStringList());
    }

    // Assigning location sends the value exactly as given: untrimmed, about:blank included, once
    // per assignment even after close, and titled with the name the pop-up had when it was
    // created. Empty or falsy values send nothing, and setting location.href sends nothing.
    void locationAssignment_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expectedPosted");

        QTest::newRow("address kept untrimmed")
            << QStringLiteral("window.open('', 'Win').location = '  https://erp.example/x  ';")
            << QStringList{urlMessage("  https://erp.example/x  ", "Win")};
        QTest::newRow("no window name") << QStringLiteral("window.open().location = 'https://erp.example/x';")
                                        << QStringList{urlMessage("https://erp.example/x", "Kelvra ERP")};
        QTest::newRow("about:blank is sent") << QStringLiteral("window.open('', 'Win').location = 'about:blank';")
                                             << QStringList{urlMessage("about:blank", "Win")};
        QTest::newRow("every assignment sends, closed or not")
            << QStringLiteral("const p = window.open('', 'Win'); p.location = 'https://erp.example/x';"
                              " p.close(); p.location = 'https://erp.example/x';")
            << QStringList{urlMessage("https://erp.example/x", "Win"), urlMessage("https://erp.example/x", "Win")};
        QTest::newRow("title is the name at creation")
            << QStringLiteral("const p = window.open('', 'Win'); p.name = 'Renamed'; p.location = 'https://erp.example/x';")
            << QStringList{urlMessage("https://erp.example/x", "Win")};
        QTest::newRow("empty and falsy values send nothing")
            << QStringLiteral("const p = window.open('', 'Win'); p.location = ''; p.location = 0; p.location = null;")
            << QStringList();
        QTest::newRow("location.href goes nowhere")
            << QStringLiteral("window.open('', 'Win').location.href = 'https://erp.example/x';") << QStringList();
    }

    void locationAssignment()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expectedPosted);

        QVERIFY(harness_->load(document(QString())));
        // The braces give each row's const declarations their own block scope.
        harness_->evaluate(QStringLiteral("{ %1 }").arg(script));
        QCOMPARE(harness_->posted(), expectedPosted);
    }

    // A document close starts a delayed send of the written HTML. Its title comes from the first
    // title element, with inner tags stripped and character references kept. An empty title falls
    // back to the window name, then to the default. HTML with no visible text, or whose text
    // starts with or contains a placeholder phrase, is not sent.
    void reportSend_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expectedPosted");

        // Every row built from this prefix opens a pop-up named "Report window", which is the
        // fallback title when the HTML has none.
        const QString open = QStringLiteral("const p = window.open('', 'Report window'); const d = p.document;");
        // Writes the HTML as a script string literal and then closes the document, which starts
        // the send.
        const auto writeAndClose = [&open](const QString &html) {
            return open + QStringLiteral(" d.write(%1); d.close();").arg(BridgePageHarness::jsString(html));
        };
        // After 250 ms, reopens the document, writes the full report and closes it, replacing the
        // placeholder that was written first.
        const QString sentLater = QStringLiteral(
            " setTimeout(() => { d.open(); d.write(%1); d.close(); }, 250);").arg(BridgePageHarness::jsString(kReport));

        QTest::newRow("write then close") << writeAndClose(kReport) << QStringList{htmlMessage(kReport, "Sales Q3")};
        QTest::newRow("upper-case title tag with inner markup")
            << writeAndClose(QStringLiteral("<TITLE lang=en>Stock <b>Levels</b></TITLE><p>Rows</p>"))
            << QStringList{htmlMessage(QStringLiteral("<TITLE lang=en>Stock <b>Levels</b></TITLE><p>Rows</p>"),
                                       "Stock Levels")};
        // A title of only white space yields an empty title instead of the window name, unlike the
        // empty title in the next row.
        QTest::newRow("white-space-only title stays empty")
            << writeAndClose(QStringLiteral("<title> \n </title><p>Totals</p>"))
            << QStringList{htmlMessage(QStringLiteral("<title> \n </title><p>Totals</p>"), QString())};
        QTest::newRow("empty title takes the window name")
            << writeAndClose(QStringLiteral("<title></title><p>Totals</p>"))
            << QStringList{htmlMessage(QStringLiteral("<title></title><p>Totals</p>"), "Report window")};
        QTest::newRow("no title and no window name")
            << QStringLiteral("const d = window.open().document; d.write('<p>Totals</p>'); d.close();")
            << QStringList{htmlMessage(QStringLiteral("<p>Totals</p>"), "Kelvra ERP")};
        QTest::newRow("character references not decoded")
            << writeAndClose(QStringLiteral("<title>A &amp; B</title><p>x</p>"))
            << QStringList{htmlMessage(QStringLiteral("<title>A &amp; B</title><p>x</p>"), "A &amp; B")};
        // No visible text, only an image, so nothing is sent.
        QTest::newRow("image-only report") << writeAndClose(QStringLiteral("<body><img src='chart.png'></body>"))
                                           << QStringList();
        QTest::newRow("scripts and styles only")
            << writeAndClose(QStringLiteral("<STYLE>p { color: red }</STYLE><script>const t = 'Visible?';</script>"))
            << QStringList();
        // A placeholder as the first word blocks the send; the following rows show that case and
        // line breaks between the words do not matter.
        QTest::newRow("placeholder word first") << writeAndClose(QStringLiteral("<p>Loading...</p>")) << QStringList();
        QTest::newRow("placeholder words across a line break")
            << writeAndClose(QStringLiteral("<p>Please\n   wait</p>")) << QStringList();
        QTest::newRow("placeholder word in upper case") << writeAndClose(QStringLiteral("<h1>PREPARING</h1> export"))
                                                        << QStringList();
        QTest::newRow("placeholder phrase anywhere")
            << writeAndClose(QStringLiteral("<p>Step 2: Generating Custom Report for May</p>")) << QStringList();
        QTest::newRow("checking report data anywhere")
            << writeAndClose(QStringLiteral("<p>Now checking REPORT data</p>")) << QStringList();
        // Placeholders are matched as whole words: "Loadings" is sent.
        QTest::newRow("Loadings is no placeholder word")
            << writeAndClose(QStringLiteral("<p>Loadings per truck</p>"))
            << QStringList{htmlMessage(QStringLiteral("<p>Loadings per truck</p>"), "Report window")};
        // The title's text comes first, so the body's leading "Loading" is not the first word and
        // the report is sent.
        QTest::newRow("title text comes before a body beginning with Loading")
            << writeAndClose(QStringLiteral("<title>Dock plan</title><p>Loading dock 4</p>"))
            << QStringList{htmlMessage(QStringLiteral("<title>Dock plan</title><p>Loading dock 4</p>"), "Dock plan")};
        QTest::newRow("placeholder then report replaced by open")
            << writeAndClose(QStringLiteral("<p>Loading report</p>")) + sentLater
            << QStringList{htmlMessage(kReport, "Sales Q3")};
        QTest::newRow("placeholder then report by innerHTML")
            << writeAndClose(QStringLiteral("<p>Please wait</p>"))
                   + QStringLiteral(" setTimeout(() => { d.body.innerHTML = %1; }, 250);")
                         .arg(BridgePageHarness::jsString(kReport))
            << QStringList{htmlMessage(kReport, "Sales Q3")};
        // Writing after close appends, so the text still starts with "Loading" and nothing is
        // sent.
        QTest::newRow("placeholder then report appended")
            << writeAndClose(QStringLiteral("<p>Loading</p>"))
                   + QStringLiteral(" setTimeout(() => { d.write(%1); d.close(); }, 250);")
                         .arg(BridgePageHarness::jsString(kReport))
            << QStringList();
        // A second close and a print in the same pop-up would send the same HTML again, but only
        // one message arrives.
        QTest::newRow("same HTML twice in one pop-up")
            << writeAndClose(kReport) + QStringLiteral(" setTimeout(() => { d.close(); p.print(); }, 250);")
            << QStringList{htmlMessage(kReport, "Sales Q3")};
        // The same HTML in a different pop-up is sent again.
        QTest::newRow("same HTML in a new pop-up")
            << writeAndClose(kReport)
                   + QStringLiteral(" setTimeout(() => { const again = window.open('', 'Again').document;"
                                    " again.write(%1); again.close(); }, 250);")
                         .arg(BridgePageHarness::jsString(kReport))
            << QStringList{htmlMessage(kReport, "Sales Q3"), htmlMessage(kReport, "Sales Q3")};
        // Several starts inside the delay collapse into one message.
        QTest::newRow("burst of starts sends once")
            << writeAndClose(kReport) + QStringLiteral(" p.print(); d.close(); d.body.innerHTML = d.body.innerHTML;")
            << QStringList{htmlMessage(kReport, "Sales Q3")};
        // Closing the pop-up inside the delay drops the pending send.
        QTest::newRow("print then close within the delay")
            << writeAndClose(kReport) + QStringLiteral(" p.print(); p.close();") << QStringList();
        QTest::newRow("closed pop-up never sends again")
            << open + QStringLiteral(" p.close(); d.write(%1); d.close(); setTimeout(() => p.print(), 250);")
                          .arg(BridgePageHarness::jsString(kReport))
            << QStringList();
        // The HTML is taken when the delay ends, so text written after the close is included.
        QTest::newRow("write within the delay is part of the snapshot")
            << writeAndClose(QStringLiteral("<title>Parts</title><p>one</p>")) + QStringLiteral(" d.write('<p>two</p>');")
            << QStringList{htmlMessage(QStringLiteral("<title>Parts</title><p>one</p><p>two</p>"), "Parts")};
        // open inside the delay clears what was written, but the pending send stays and sends the
        // new text.
        QTest::newRow("open within the delay keeps the timer")
            << writeAndClose(QStringLiteral("<p>first</p>")) + QStringLiteral(" d.open(); d.write('<p>second</p>');")
            << QStringList{htmlMessage(QStringLiteral("<p>second</p>"), "Report window")};
        QTest::newRow("write without close sends nothing")
            << open + QStringLiteral(" d.write(%1);").arg(BridgePageHarness::jsString(kReport)) << QStringList();
        // null and undefined add nothing, so write gives <p>a5</p>. writeln() adds "\n", and the
        // second writeln adds "<i>b</i>c\n".
        QTest::newRow("write joins arguments, writeln adds a line feed")
            << open + QStringLiteral(" d.write('<p>', 'a', null, undefined, 5, '</p>'); d.writeln(); d.writeln('<i>b</i>', 'c');"
                                     " d.close();")
            << QStringList{htmlMessage(QStringLiteral("<p>a5</p>\n<i>b</i>c\n"), "Report window")};
        // Reading innerHTML returns everything written, title included, and assigning it starts a
        // send without any close.
        QTest::newRow("innerHTML reads back everything written")
            << open + QStringLiteral(" d.write('<title>T</title>'); d.body.innerHTML = d.body.innerHTML + '<p>body</p>';")
            << QStringList{htmlMessage(QStringLiteral("<title>T</title><p>body</p>"), "T")};
        QTest::newRow("falsy innerHTML empties the pop-up")
            << writeAndClose(QStringLiteral("<p>report</p>")) + QStringLiteral(" d.body.innerHTML = 0;") << QStringList();
        // With the shim gone, the first send is lost but still counts as sent. Restoring the shim
        // and closing again therefore posts nothing.
        QTest::newRow("a send lost to a missing shim counts as sent")
            << QStringLiteral("const shim = window.ExternalBrowser; delete window.ExternalBrowser; ")
                   + writeAndClose(kReport)
                   + QStringLiteral(" setTimeout(() => { window.ExternalBrowser = shim; d.close(); }, 250);")
            << QStringList();
    }

    // The sentinel fires at 700 ms, after every timer a row starts. Any message a row should not
    // produce would therefore arrive before the sentinel and break the comparison.
    void reportSend()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expectedPosted);

        QVERIFY(harness_->load(document(QString())));
        harness_->evaluate(QStringLiteral("{ %1 } %2").arg(script, kSentinelScript));
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted(), expectedPosted + QStringList{kSentinelMessage}, kEngineWaitMs);
    }

    // For _blank links the title is the link's text, relative addresses and fragments are resolved
    // against the page address, and every scheme is passed through. A link without text takes the
    // default title.
    void blankLinkClick_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("expectedPosted");

        const QString clickLink = QStringLiteral("document.getElementById('link').click()");
        QTest::newRow("https link")
            << QStringLiteral("<a id='link' target='_blank' href='https://erp.example/docs'>Docs</a>") << clickLink
            << QStringList{urlMessage("https://erp.example/docs", "Docs")};
        // The click is dispatched on an inner element with Ctrl held, and it is still taken over;
        // the title joins the texts "Help" and " page".
        QTest::newRow("element nested in a relative link")
            << QStringLiteral("<a id='link' target='_blank' href='help/index.html?q=1'><b id='inner'>Help</b> page</a>")
            << QStringLiteral("document.getElementById('inner').dispatchEvent("
                              "new MouseEvent('click', {bubbles: true, cancelable: true, ctrlKey: true}))")
            << QStringList{urlMessage("http://bridge.test/help/index.html?q=1", "Help page")};
        QTest::newRow("fragment only")
            << QStringLiteral("<a id='link' target='_blank' href='#part'>Part</a>") << clickLink
            << QStringList{urlMessage("http://bridge.test/page.html#part", "Part")};
        QTest::newRow("link without text")
            << QStringLiteral("<a id='link' target='_blank' href='https://erp.example/'><img alt='logo'></a>") << clickLink
            << QStringList{urlMessage("https://erp.example/", "Kelvra ERP")};
        QTest::newRow("mailto link") << QStringLiteral("<a id='link' target='_blank' href='mailto:desk@erp.example'>Mail</a>")
                                     << clickLink << QStringList{urlMessage("mailto:desk@erp.example", "Mail")};
        QTest::newRow("javascript link")
            << QStringLiteral("<a id='link' target='_blank' href='javascript:void(0)'>Run</a>") << clickLink
            << QStringList{urlMessage("javascript:void(0)", "Run")};
        QTest::newRow("http link with download attribute")
            << QStringLiteral("<a id='link' target='_blank' download='f.txt' href='http://bridge.test/f.txt'>File</a>")
            << clickLink << QStringList{urlMessage("http://bridge.test/f.txt", "File")};
        QTest::newRow("blob link without download attribute")
            << QStringLiteral("<a id='link' target='_blank'>Blob</a><script>document.getElementById('link').href ="
                              " 'blob:http://bridge.test/2f0c7a52-0000-4000-8000-000000000000';</script>")
            << clickLink << QStringList{urlMessage("blob:http://bridge.test/2f0c7a52-0000-4000-8000-000000000000", "Blob")};
    }

    // kWatchLink is appended to every body, so its listener can report whether the click reached
    // the link.
    void blankLinkClick()
    {
        QFETCH(QString, body);
        QFETCH(QString, action);
        QFETCH(QStringList, expectedPosted);

        QVERIFY(harness_->load(document(body + kWatchLink)));
        harness_->evaluate(action);
        QCOMPARE(harness_->posted(), expectedPosted);
        // Stopped in the capture phase: the link's own listener never ran and nothing opened.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
    }

    // Links without a _blank target, or with _blank but no address, are left to the page.
    void linkClickLeftAlone_data()
    {
        QTest::addColumn<QString>("body");

        QTest::newRow("no target") << QStringLiteral("<a id='link' href='https://erp.example/'>Home</a>");
        QTest::newRow("named target") << QStringLiteral("<a id='link' target='reports' href='https://erp.example/'>Home</a>");
        QTest::newRow("_blank without address") << QStringLiteral("<a id='link' target='_blank'>Nothing</a>");
    }

    // The link's own listener saw the default not prevented, which shows the bridge stayed out of
    // the click. The listener then prevents the default itself, so no navigation follows.
    void linkClickLeftAlone()
    {
        QFETCH(QString, body);

        QVERIFY(harness_->load(document(body + kWatchLink)));
        harness_->evaluate(QStringLiteral("document.getElementById('link').click()"));
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw")), QVariant(QStringLiteral("not prevented")));
        QCOMPARE(harness_->posted(), QStringList());
    }

    // With postMessage set to null, window.open still returns a pop-up whose document has a write
    // function.
    void withoutShim()
    {
        QVERIFY(harness_->load(document(
            QStringLiteral("<a id='link' target='_blank' href='https://erp.example/'>Home</a>") + kWatchLink)));
        harness_->evaluate(QStringLiteral("window.ExternalBrowser = { postMessage: null };"));
        QCOMPARE(harness_->evaluate(QStringLiteral("typeof window.open('https://erp.example/').document.write")),
                 QVariant(QStringLiteral("function")));
        harness_->evaluate(QStringLiteral("document.getElementById('link').click()"));
        // The click is still taken over, and ends in nothing at all.
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
        QCOMPARE(harness_->posted(), QStringList());
    }

    // An exception thrown by the shim must reach the caller, both from window.open and from a
    // location assignment.
    void shimThrowsToTheCaller_data()
    {
        QTest::addColumn<QString>("call");

        QTest::newRow("window.open") << QStringLiteral("window.open('https://erp.example/')");
        QTest::newRow("location assignment") << QStringLiteral("window.open().location = 'https://erp.example/'");
    }

    void shimThrowsToTheCaller()
    {
        QFETCH(QString, call);

        QVERIFY(harness_->load(document(QString())));
        // The script's result is either the caught error message or "returned", so the comparison
        // shows which path was taken.
        QCOMPARE(harness_->evaluate(
                     QStringLiteral("window.ExternalBrowser = { postMessage() { throw new Error('no host channel'); } };"
                                    "try { %1; 'returned'; } catch (error) { error.message; }")
                         .arg(call)),
                 QVariant(QStringLiteral("no host channel")));
    }

    // The harness is built with 2. Each action must still post exactly one message, in the order
    // of the calls, and the banner must appear only once.
    void bridgeRunTwiceActsOnce()
    {
        BridgePageHarness twice(2);
        QVERIFY(twice.load(
            document(QStringLiteral("<a id='link' target='_blank' href='https://erp.example/'>Home</a>") + kWatchLink)));
        twice.evaluate(QStringLiteral("window.open('https://erp.example/a');"
                                      "document.getElementById('link').click();"
                                      "const d = window.open('', 'Twice').document; d.write(%1); d.close();")
                           .arg(BridgePageHarness::jsString(kReport))
                       + kSentinelScript);
        // The expected order is the window.open address, the link click, the report HTML and
        // finally the sentinel.
        QTRY_COMPARE_WITH_TIMEOUT(twice.posted(),
                                  (QStringList{urlMessage("https://erp.example/a", "Kelvra ERP"),
                                               urlMessage("https://erp.example/", "Home"), htmlMessage(kReport, "Sales Q3"),
                                               kSentinelMessage}),
                                  kEngineWaitMs);
        QCOMPARE(twice.consoleMessages(QWebEnginePage::InfoMessageLevel).count(kExternalBanner), 1);
    }

    // The padding and font size give the link a large area to hit with a real mouse click through
    // the widget.
    void realMouseClickIsTakenOver()
    {
        QVERIFY(harness_->load(document(
            QStringLiteral("<a id='link' target='_blank' href='https://erp.example/manual'"
                           " style='display:inline-block;padding:40px;font-size:30px'>Manual</a>")
            + kWatchLink)));
        // The click is sent only once the view has a focus proxy.
        QTRY_VERIFY_WITH_TIMEOUT(harness_->view().focusProxy() != nullptr, kEngineWaitMs);
        QVERIFY(harness_->mouseClick(QStringLiteral("#link")));
        QTRY_COMPARE_WITH_TIMEOUT(harness_->posted(), QStringList{urlMessage("https://erp.example/manual", "Manual")},
                                  kEngineWaitMs);
        QCOMPARE(harness_->evaluate(QStringLiteral("window.__linkSaw === undefined")), QVariant(true));
        QCOMPARE(harness_->page().url(), BridgePageHarness::kBaseUrl);
    }

private:
    std::unique_ptr<BridgePageHarness> harness_;
};

QTEST_MAIN(TestExternalBrowserBridge)
#include "test_external_browser_bridge.moc"
