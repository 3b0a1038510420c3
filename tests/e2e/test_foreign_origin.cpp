// The real program acts only on messages from documents of its start address's origin: a page of
// another loopback port that the start page navigates to, and a frame of another origin inside
// the start page, are ignored, whatever way of posting they try.
#include "support/shell_scenario.h"

#include <QDir>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using kelvra::test::ShellScenario;
using kelvra::test::StaticHttpServer;

namespace {

StaticHttpServer::Handler htmlHandler(const QByteArray &html)
{
    return [html](QTcpSocket &socket) {
        socket.write(StaticHttpServer::response(200, "text/html; charset=utf-8", html));
        socket.disconnectFromHost();
    };
}

// Every way a document can try to reach the shell: the host channel, both shims, the download
// bridge and window.open; and, where the raw web channel transport is visible, a hand-made call
// of the host object found through the channel's own handshake.
QByteArray attemptsEverything(const QByteArray &tag)
{
    return "const tag = '" + tag + "';\n"
           "const record = (name) => ({type: 'download', fileName: tag + '-' + name + '.txt', content: 'x'});\n"
           "const attempt = (name, post) => { try { post(); } catch (error) { console.log(name, error); } };\n"
           "attempt('host', () => window.chrome.webview.postMessage(record('host')));\n"
           "attempt('shim', () => window.NativeDownloads.postMessage(JSON.stringify(record('shim'))));\n"
           "attempt('bridge', () => window.kelvraNativeDownload(tag + '-bridge.txt', 'text/plain', 'x'));\n"
           "attempt('open', () => window.open('https://example.com/kelvra-e2e/' + tag));\n"
           "const transport = window.qt && window.qt.webChannelTransport;\n"
           "fetch('/probe/' + tag + '/transport-' + (transport ? 'visible' : 'absent'));\n"
           "if (transport) {\n"
           "  transport.onmessage = (message) => {\n"
           "    const data = JSON.parse(message.data);\n"
           "    if (data.type !== 10 || data.id !== 1) return;\n"
           "    for (const [objectName, object] of Object.entries(data.data)) {\n"
           "      for (const [name, index] of object.methods) {\n"
           "        if (!String(name).startsWith('post')) continue;\n"
           "        transport.send(JSON.stringify({type: 6, object: objectName, method: index, id: 2,\n"
           "                                       args: [record('raw')]}));\n"
           "      }\n"
           "    }\n"
           "  };\n"
           "  transport.send(JSON.stringify({type: 3, id: 1}));\n"
           "}\n";
}

// Posts a download that proves the start origin's messages still get through; sent last, so
// once its file is there every earlier message has been handled.
QByteArray markerScript()
{
    return "window.chrome.webview.postMessage({type: 'download', fileName: 'marker.txt', content: 'marker'});\n";
}

} // namespace

class ForeignOriginTest : public QObject {
    Q_OBJECT

private:
    // Waits for the marker file and then a while longer; what else lies in Downloads, what the
    // opener got and whether a dialog shows tell whether a foreign message got through.
    void verifyOnlyTheMarkerArrived(ShellScenario &scenario)
    {
        const QString marker = QDir(scenario.downloadsFolder()).filePath(QStringLiteral("marker.txt"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(marker), qPrintable(scenario.program().output()), 30000);
        QTest::qWait(2000);
        QCOMPARE(ShellScenario::filesIn(scenario.downloadsFolder()), QStringList{QStringLiteral("marker.txt")});
        QCOMPARE(scenario.openerCalls(), QStringList());
        // Both pages paint themselves in the target colour; a dialog, once open, would stay and
        // dim it for good.
        QVERIFY(ShellScenario::waitUntil([&scenario] { return scenario.pageShowsUndimmed(); }, 5000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QStringLiteral(KELVRA_START_URL).startsWith(QLatin1String("http://127.0.0.1:")))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
    }

    void pageOfAnotherPortIsIgnored_data()
    {
        QTest::addColumn<int>("leaveAfterMs");
        // Leaving at once races the posts against the commit of the start origin's document.
        QTest::newRow("leaves at once for the start origin") << 0;
        QTest::newRow("leaves later for the start origin") << 1500;
    }

    void pageOfAnotherPortIsIgnored()
    {
        QFETCH(int, leaveAfterMs);
        StaticHttpServer foreign(QStringLiteral(KELVRA_SOURCE_DIR "/demo"));
        QVERIFY(foreign.listen());
        const QUrl start(QStringLiteral(KELVRA_START_URL));
        const QByteArray back = start.resolved(QUrl(QStringLiteral("/back.html"))).toEncoded();
        // The foreign page tries everything, then goes back to the start origin, whose page posts
        // the marker.
        foreign.setHandler(QStringLiteral("/foreign.html"), htmlHandler(
            "<!doctype html><html><head><title>Foreign</title></head><body><h1>Foreign</h1><script>\n"
            + attemptsEverything("foreign")
            + "setTimeout(() => { location.href = '" + back + "'; }, " + QByteArray::number(leaveAfterMs)
            + ");\n</script></body></html>"));

        ShellScenario scenario;
        scenario.server().setHandler(QStringLiteral("/back.html"), htmlHandler(
            "<!doctype html><html><head><title>Back</title></head><body style=\"background:#1b5e20\"><script>" + markerScript()
            + "</script></body></html>"));
        const QString launched = scenario.launch(
            "<!doctype html><html><head><title>Start</title></head><body><script>location.href = '"
            + foreign.origin().toUtf8() + "/foreign.html';</script></body></html>");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));

        verifyOnlyTheMarkerArrived(scenario);
        QVERIFY(foreign.requestedPaths().contains(QStringLiteral("/foreign.html")));
        qInfo() << "foreign page's view of the web channel:" << foreign.requestedPaths().filter(QStringLiteral("/probe/"));
        QVERIFY(scenario.server().requestedPaths().contains(QStringLiteral("/back.html")));
    }

    void frameOfAnotherOriginIsIgnored()
    {
        StaticHttpServer foreign(QStringLiteral(KELVRA_SOURCE_DIR "/demo"));
        QVERIFY(foreign.listen());
        foreign.setHandler(QStringLiteral("/frame.html"), htmlHandler(
            "<!doctype html><html><head><title>Frame</title></head><body><p>Frame</p><script>\n"
            + attemptsEverything("frame") + "</script></body></html>"));

        // The start page posts the marker a good while after its frame has loaded and tried.
        ShellScenario scenario;
        const QString launched = scenario.launch(
            "<!doctype html><html><head><title>Start</title></head><body style=\"background:#1b5e20\">"
            "<iframe id=\"frame\" src=\"" + foreign.origin().toUtf8() + "/frame.html\"></iframe><script>\n"
            "document.getElementById('frame').addEventListener('load', () => {\n"
            "  setTimeout(() => {\n" + markerScript() + "  }, 1500);\n});\n"
            "</script></body></html>");
        QVERIFY2(launched.isEmpty(), qPrintable(launched));

        verifyOnlyTheMarkerArrived(scenario);
        QVERIFY(foreign.requestedPaths().contains(QStringLiteral("/frame.html")));
        qInfo() << "frame's view of the web channel:" << foreign.requestedPaths().filter(QStringLiteral("/probe/"));
    }
};

QTEST_MAIN(ForeignOriginTest)
#include "test_foreign_origin.moc"
