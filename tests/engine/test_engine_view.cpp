/*
 * Drives a real Qt WebEngine view, wrapped by QtWebEngineWebView, against pages on a loopback
 * server. It checks keyboard shortcuts, printing into a PDF file, the find bar, the context menu,
 * recovery after the render process is killed, and the refusal of permission requests and bad
 * certificates. initTestCase registers the pages once for all tests. init builds a fresh view
 * before each test function and each data row, and cleanup takes it down again. The helpers load,
 * evaluate and focusPage turn the engine's asynchronous calls into blocking waits bounded by
 * engineWait.
 */
#include "support/engine_test_main.h"
#include "support/loopback_page_server.h"
#include "support/page_message_recorder.h"
#include "support/static_http_server.h"
#include "support/task_outcome.h"

#include "webview/engine_view.h"
#include "webview/find_bar.h"
#include "webview/qt_web_engine_web_view.h"

#include <QFile>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QWebEnginePage>

#include <csignal>

using namespace kelvra;
using kelvra::test::LoopbackPageServer;
using kelvra::test::PageMessageRecorder;
using kelvra::test::StaticHttpServer;

namespace {

// Upper bound in milliseconds for waits on the engine; a load, a script answer or a render-process
// restart can take seconds.
constexpr int engineWait = 20000;

// Builds a minimal document: the title fills %1, the body %2 and the script %3. The script sits in
// the head, so it runs before the body exists; that is why the print page waits for the load
// event.
QString page(const QString &title, const QString &body = {}, const QString &script = {})
{
    return QStringLiteral("<!DOCTYPE html><html><head><title>%1</title><script>%3</script></head>"
                          "<body>%2</body></html>")
        .arg(title, body, script);
}

} // namespace

// Each private slot is one QtTest function, and the _data slots supply the rows of their test.
class TestEngineView : public QObject {
    Q_OBJECT

private:
    // Serves the pages registered in initTestCase and records every requested path; the reload
    // rows count those paths.
    LoopbackPageServer server_;
    // Receives the PDF files that the printer chooser writes.
    QTemporaryDir printFolder_;
    // Replaced in init for each test and row; owns the widget that element_ points into.
    std::unique_ptr<QtWebEngineWebView> view_;
    // Built on *view_, so cleanup releases it before the view.
    std::unique_ptr<PageMessageRecorder> recorder_;
    // Non-owning pointer into view_'s widget, cleared in cleanup before the view is disposed.
    EngineView *element_ = nullptr;
    // How often the printer chooser ran in the current test; init sets it back to zero.
    int printerRequests_ = 0;
    // PDF path for the current row, set in init from the data tag.
    QString printPath_;

    // Only usable between init and cleanup, while element_ is set.
    QWebEnginePage *enginePage() const { return element_->page(); }

    // The spy is attached before the load starts, so a load that finishes quickly is still
    // counted. Exactly one loadFinished must arrive, and it must report success.
    void load(const QUrl &address)
    {
        QSignalSpy finished(enginePage(), &QWebEnginePage::loadFinished);
        KELVRA_COMPLETES(view_->load(address));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, engineWait);
        QVERIFY(finished.first().at(0).toBool());
    }

    // runJavaScript answers through a callback on a later event-loop turn, so qWaitFor spins
    // events until answer is filled. A timeout returns a marker string instead, and the caller's
    // comparison then fails rather than hanging.
    QString evaluate(const QString &script)
    {
        std::optional<QString> answer;
        enginePage()->runJavaScript(script, [&answer](const QVariant &value) { answer = value.toString(); });
        if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, engineWait))
            return QStringLiteral("<no answer>");
        return *answer;
    }

    // The widget that takes the page's keyboard and mouse input.
    QWidget *input() const { return element_->focusProxy() ? element_->focusProxy() : element_; }

    // Key clicks go to input(), so the window is activated and the test waits until that widget
    // really holds focus before any key is sent.
    void focusPage()
    {
        element_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(element_));
        input()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(input()->hasFocus(), engineWait);
    }

private Q_SLOTS:
    // Runs once before all tests. It checks the server and the temporary folder, then registers
    // the four pages they use.
    void initTestCase()
    {
        QVERIFY(server_.isListening());
        QVERIFY(printFolder_.isValid());
        server_.addPage(QStringLiteral("/first"), page(QStringLiteral("First")));
        // The link is fixed at the top-left corner and sized 300x120 pixels, so the right-click at
        // (60, 40) in the context-menu test lands on it.
        server_.addPage(QStringLiteral("/second"),
                        page(QStringLiteral("Second"),
                             QStringLiteral("<p>Quarterly report</p>"
                                            "<a id=\"link\" href=\"/first\" style=\"position:fixed;left:0;top:0;"
                                            "width:300px;height:120px;display:block\">First page</a>")));
        // The page prints itself once it has loaded, which exercises the path from window.print to
        // the printer chooser.
        server_.addPage(QStringLiteral("/print"),
                        page(QStringLiteral("Print"), QStringLiteral("<h1>Invoice INV-2026-0412</h1>"),
                             QStringLiteral("window.addEventListener('load', () => window.print());")));
        // The page asks for notification permission and posts the answer through
        // chrome.webview.postMessage, which the recorder catches.
        server_.addPage(QStringLiteral("/permissions"), page(QStringLiteral("Permissions"), QString(), QStringLiteral(
            "Notification.requestPermission().then(answer => chrome.webview.postMessage('notifications:' + answer));")));
    }

    void init()
    {
        view_ = std::make_unique<QtWebEngineWebView>();
        recorder_ = std::make_unique<PageMessageRecorder>(*view_);
        KELVRA_COMPLETES(view_->setPopupWindowPolicy(1));
        KELVRA_COMPLETES(view_->initialize());
        // qobject_cast yields null when the element is not an EngineView, and the QVERIFY stops
        // the test there.
        element_ = qobject_cast<EngineView *>(view_->viewElement());
        QVERIFY(element_);
        printerRequests_ = 0;
        // Only the file name is changed by replace; for example, the row "Ctrl+P prints" writes to
        // page-Ctrl+P-prints.pdf inside the folder.
        printPath_ = printFolder_.filePath(QStringLiteral("page-%1.pdf").arg(QTest::currentDataTag()).replace(' ', '-'));
        // A PDF file stands in for the printer the user would pick in the print dialog.
        element_->setPrinterChooser([this](QWidget *) {
            // Counted so that tests can check the chooser ran exactly once per print.
            ++printerRequests_;
            auto printer = std::make_unique<QPrinter>();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(printPath_);
            return printer;
        });
        // The key clicks, focus waits and the right-click position all need a shown and exposed
        // widget of a known size.
        element_->resize(900, 700);
        element_->show();
        QVERIFY(QTest::qWaitForWindowExposed(element_));
    }

    // The recorder is dropped first because it refers to *view_, and element_ is cleared because
    // it points into the view. dispose runs to completion before the view is destroyed.
    void cleanup()
    {
        recorder_.reset();
        element_ = nullptr;
        if (view_)
            KELVRA_COMPLETES(view_->dispose());
        view_.reset();
    }

    // Each row gives a key, its modifiers, the expected effect and the zoom afterwards. The test
    // starts from 1.5, so rows that do not zoom expect 1.5; Ctrl+plus gives 1.75, Ctrl+minus gives
    // 1.25 and Ctrl+0 gives 1.0.
    void keysReachTheirActions_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::addColumn<qreal>("zoomAfter");
        // Kept as an int so that it streams into the int column like the other modifiers.
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("F5 reloads") << int(Qt::Key_F5) << 0 << QStringLiteral("reload") << 1.5;
        QTest::newRow("Ctrl+R reloads") << int(Qt::Key_R) << ctrl << QStringLiteral("reload") << 1.5;
        QTest::newRow("Alt+Left goes back") << int(Qt::Key_Left) << int(Qt::AltModifier) << QStringLiteral("back") << 1.5;
        QTest::newRow("Ctrl+plus zooms in") << int(Qt::Key_Plus) << ctrl << QStringLiteral("zoom") << 1.75;
        QTest::newRow("Ctrl+= zooms in") << int(Qt::Key_Equal) << ctrl << QStringLiteral("zoom") << 1.75;
        QTest::newRow("Ctrl+minus zooms out") << int(Qt::Key_Minus) << ctrl << QStringLiteral("zoom") << 1.25;
        QTest::newRow("Ctrl+0 resets the zoom") << int(Qt::Key_0) << ctrl << QStringLiteral("zoom") << 1.0;
        QTest::newRow("Ctrl+P prints") << int(Qt::Key_P) << ctrl << QStringLiteral("print") << 1.5;
        QTest::newRow("Ctrl+F opens the find bar") << int(Qt::Key_F) << ctrl << QStringLiteral("find") << 1.5;
    }

    // Loads /first and then /second, so that Alt+Left has a page to go back to. It also records
    // how often /second was requested before the key, so a reload shows up as exactly one more
    // request.
    void keysReachTheirActions()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        QFETCH(qreal, zoomAfter);
        load(server_.url(QStringLiteral("/first")));
        load(server_.url(QStringLiteral("/second")));
        element_->setZoomFactor(1.5);
        focusPage();
        const qsizetype secondRequests = server_.requestedPaths().count(QStringLiteral("/second"));
        // Attached before the key click so that a print finishing quickly is still seen.
        QSignalSpy printed(element_, &QWebEngineView::printFinished);

        QTest::keyClick(input(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        if (effect == QLatin1String("reload")) {
            QTRY_COMPARE_WITH_TIMEOUT(server_.requestedPaths().count(QStringLiteral("/second")), secondRequests + 1,
                                      engineWait);
        } else if (effect == QLatin1String("back")) {
            QTRY_COMPARE_WITH_TIMEOUT(enginePage()->url().path(), QStringLiteral("/first"), engineWait);
        } else if (effect == QLatin1String("print")) {
            QCOMPARE(printerRequests_, 1);
            QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, engineWait);
            QVERIFY(printed.first().at(0).toBool());
        } else if (effect == QLatin1String("find")) {
            QVERIFY(element_->findBar()->isVisible());
            QVERIFY(element_->findBar()->input()->hasFocus());
        }
        // Checked for every row, so keys other than the zoom keys must leave the factor at 1.5.
        QCOMPARE(element_->zoomFactor(), zoomAfter);
        if (effect != QLatin1String("find"))
            QVERIFY(element_->findBar()->isHidden());
    }

    // Printing started by the page's own script must reach the same chooser. The resulting file
    // must be larger than 1000 bytes and start with the PDF header.
    void windowPrintReachesThePrinter()
    {
        QSignalSpy printed(element_, &QWebEngineView::printFinished);
        load(server_.url(QStringLiteral("/print")));
        QTRY_COMPARE_WITH_TIMEOUT(printed.size(), 1, engineWait);
        QVERIFY(printed.first().at(0).toBool());
        QCOMPARE(printerRequests_, 1);
        QFile pdf(printPath_);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.size() > 1000);
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    }

    // Uses the demo folder from the source tree, served by its own static server. Typing shows the
    // first of three matches; Return moves to the next match and Shift+Return moves back. Text
    // with no match shows "No matches", and Escape hides the bar.
    void findBarFindsTextInTheDemoPage()
    {
        StaticHttpServer demo(QStringLiteral(KELVRA_SOURCE_DIR "/demo"));
        QVERIFY(demo.listen());
        load(QUrl(demo.origin() + QStringLiteral("/index.html")));
        focusPage();
        QTest::keyClick(input(), Qt::Key_F, Qt::ControlModifier);
        FindBar *bar = element_->findBar();
        QVERIFY(bar->isVisible());

        QTest::keyClicks(bar->input(), QStringLiteral("inv-2026-04"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->matchesText(), QStringLiteral("1 of 3"), engineWait);
        QTest::keyClick(bar->input(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(bar->matchesText(), QStringLiteral("2 of 3"), engineWait);
        QTest::keyClick(bar->input(), Qt::Key_Return, Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(bar->matchesText(), QStringLiteral("1 of 3"), engineWait);
        // setText replaces the whole text at once instead of typing it key by key.
        bar->input()->setText(QStringLiteral("no such invoice"));
        QTRY_COMPARE_WITH_TIMEOUT(bar->matchesText(), QStringLiteral("No matches"), engineWait);

        QTest::keyClick(bar->input(), Qt::Key_Escape);
        QVERIFY(bar->isHidden());
    }

    // Right-clicks the fixed link and checks the menu: the copy-link entry is present, the entries
    // that open windows, show the source or inspect the page are absent, and the menu neither
    // starts nor ends with a separator.
    void contextMenuKeepsThePageEntriesButNoWindowOpeners()
    {
        load(server_.url(QStringLiteral("/second")));
        focusPage();
        QTest::qWait(200); // let the laid-out link reach the screen before clicking on it
        QTest::mouseClick(input(), Qt::RightButton, {}, QPoint(60, 40));
        QMenu *menu = nullptr;
        // The menu is found as the active popup widget; the assignment inside the condition keeps
        // the pointer once it appears.
        QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())), engineWait);
        const QList<QAction *> actions = menu->actions();
        QVERIFY(actions.contains(element_->pageAction(QWebEnginePage::CopyLinkToClipboard)));
        for (const auto denied : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                  QWebEnginePage::OpenLinkInNewBackgroundTab, QWebEnginePage::ViewSource,
                                  QWebEnginePage::InspectElement})
            QVERIFY2(!actions.contains(element_->pageAction(denied)), qPrintable(element_->pageAction(denied)->text()));
        QVERIFY(!actions.first()->isSeparator());
        QVERIFY(!actions.last()->isSeparator());
        menu->close();
    }

    // The two rows reach the same reload through different routes: the button on the crash panel
    // or the wrapper's reload.
    void killedPageProcessShowsReloadAndComesBack_data()
    {
        QTest::addColumn<bool>("useTheToolbar");
        QTest::newRow("Reload in the view") << false;
        QTest::newRow("Refresh in the toolbar") << true;
    }

    // Kills the render process with SIGKILL and expects the crash panel to show its message. After
    // the reload, the load must succeed, the panel must be hidden, the title must be back, and a
    // different process id proves that a new render process serves the page.
    void killedPageProcessShowsReloadAndComesBack()
    {
        QFETCH(bool, useTheToolbar);
        load(server_.url(QStringLiteral("/second")));
        // The pid is only positive while a render process is running for the page.
        const qint64 pid = enginePage()->renderProcessPid();
        QVERIFY(pid > 0);
        QSignalSpy terminated(enginePage(), &QWebEnginePage::renderProcessTerminated);
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
        QTRY_COMPARE_WITH_TIMEOUT(terminated.size(), 1, engineWait);
        QVERIFY(element_->crashPanel()->isVisible());
        QVERIFY2(element_->crashText().contains(QStringLiteral("stopped by the system")), qPrintable(element_->crashText()));

        // Attached before either reload route starts.
        QSignalSpy finished(enginePage(), &QWebEnginePage::loadFinished);
        if (useTheToolbar) {
            KELVRA_COMPLETES(view_->reload());
        } else {
            // The button is looked up by its object name, crashReload.
            auto *reload = element_->crashPanel()->findChild<QPushButton *>(QStringLiteral("crashReload"));
            QVERIFY(reload && reload->isVisible());
            QTest::mouseClick(reload, Qt::LeftButton);
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, engineWait);
        QVERIFY(finished.first().at(0).toBool());
        QVERIFY(element_->crashPanel()->isHidden());
        QCOMPARE(evaluate(QStringLiteral("document.title")), QStringLiteral("Second"));
        QVERIFY(enginePage()->renderProcessPid() != pid);
    }

    // The page posts the answer it got, so exactly one message reading "notifications:denied"
    // shows that the request was refused.
    void permissionRequestsAreDenied()
    {
        load(server_.url(QStringLiteral("/permissions")));
        QTRY_COMPARE_WITH_TIMEOUT(recorder_->messages.size(), 1, engineWait);
        QCOMPARE(recorder_->values().first(), QJsonValue(QStringLiteral("notifications:denied")));
    }

    // Creates a throwaway self-signed certificate with the openssl command line, which must be on
    // the PATH. It serves a page over https on localhost while counting the requests answered,
    // then expects the load to fail without any request getting through.
    void certificateErrorsAreNotAccepted()
    {
        // A loopback https server whose certificate no authority signed.
        QTemporaryDir keys;
        // -nodes leaves the key unencrypted so QSslKey can read it without a passphrase, and the
        // common name matches the address loaded later.
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), keys.filePath(QStringLiteral("key.pem")),
                       QStringLiteral("-out"), keys.filePath(QStringLiteral("cert.pem"))});
        // Allows up to 60 seconds for key generation; on failure, openssl's error output becomes
        // the test message.
        QVERIFY2(openssl.waitForFinished(60000) && openssl.exitCode() == 0, openssl.readAllStandardError().constData());
        QFile certificateFile(keys.filePath(QStringLiteral("cert.pem")));
        QFile keyFile(keys.filePath(QStringLiteral("key.pem")));
        QVERIFY(certificateFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certificateFile.readAll()));
        // QSsl::Rsa matches the rsa:2048 key that openssl was asked for.
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));

        // Lives on the stack for this test only; the lambdas capture it and the counter by
        // reference.
        QSslServer server;
        server.setSslConfiguration(tls);
        int requestsAnswered = 0;
        // QSslServer emits pendingConnectionAvailable only once the TLS handshake has completed,
        // so the counter can only rise if the engine accepted the certificate.
        connect(&server, &QTcpServer::pendingConnectionAvailable, this, [&server, &requestsAnswered] {
            // Takes every connection that is waiting, not just one per signal.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket, &requestsAnswered] {
                    socket->readAll();
                    ++requestsAnswered;
                    // Any request gets the same page, and the connection is closed right after;
                    // each socket deletes itself on disconnect.
                    socket->write(StaticHttpServer::response(200, "text/html", "<title>Behind a bad certificate</title>"));
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        QVERIFY(server.listen(QHostAddress::LocalHost));

        QSignalSpy finished(enginePage(), &QWebEnginePage::loadFinished);
        // The port is the one the system picked in listen.
        KELVRA_COMPLETES(view_->load(QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.serverPort()))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, engineWait);

        // Refused without asking: the load fails and the page behind the certificate never loads.
        QCOMPARE(finished.first().at(0).toBool(), false);
        // Zero answered requests proves that no request crossed the TLS connection.
        QCOMPARE(requestsAnswered, 0);
        QVERIFY(evaluate(QStringLiteral("document.title")) != QStringLiteral("Behind a bad certificate"));
    }
};

KELVRA_ENGINE_TEST_MAIN(TestEngineView)

#include "test_engine_view.moc"
