/*
 * End-to-end tests of how the web view saves downloads into the profile's downloads folder, using
 * a local StaticHttpServer that serves a start page and several variants of one 3 MiB attachment.
 * Each test gets a fresh TempProfile and QtWebEngineWebView from init(), with signal spies on
 * downloadSaved and downloadFailed that the tests poll with QTRY waits. The tests cover name
 * stamping when a file already exists, preserving existing files, rejecting truncated bodies
 * without leaving files behind, the in-view progress strip while a held response is pending, and
 * failing when no profile folder can be found. Tests that resolve relative links must load the
 * start page first so the server's origin is the page's origin.
 */
#include "support/engine_test_main.h"
#include "support/static_http_server.h"
#include "support/task_outcome.h"
#include "support/temp_profile.h"

#include "actions/download_saver.h"
#include "platform/profile_folder.h"
#include "webview/engine_view.h"
#include "webview/qt_web_engine_web_view.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>

using namespace kelvra;
using kelvra::test::StaticHttpServer;
using kelvra::testing::TempProfile;

namespace {

// Upper bound in milliseconds for every QTRY wait on the engine.
constexpr int engineWait = 20000;
// 3 MiB is 3145728 bytes; it divides evenly by 2, 3 and 4, so the half (1572864) and third
// (1048576) cuts below are exact and randomBytes fills every byte.
constexpr qsizetype exportSize = 3 * 1024 * 1024;

QByteArray randomBytes(qsizetype size)
{
    // Seed 42 makes the bytes identical on every run; fillRange writes size / 4 32-bit words,
    // which covers all of exportSize.
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray attachmentHead(qsizetype length)
{
    // Content-Length tells the engine how many body bytes to expect, and the attachment
    // disposition makes a navigation to it a download named export.csv.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nContent-Disposition: attachment; filename=\"export.csv\"\r\nConnection: close\r\n\r\n";
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparisons against the export then fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the folder, hidden files (the engine's part files) included.
QStringList entriesOf(const QString &folder)
{
    // Sorted by name so the result can be compared directly with a sorted list of expected names.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestEngineDownloads : public QObject {
    Q_OBJECT

private:
    // Declaration order matters: root_ must be built before server_, which serves root_.path(),
    // and exportBytes_ must exist before any handler reads it.
    QTemporaryDir root_;
    StaticHttpServer server_{root_.path()};
    QByteArray exportBytes_ = randomBytes(exportSize);
    std::shared_ptr<TempProfile> profile_;
    std::unique_ptr<QtWebEngineWebView> view_;
    std::unique_ptr<QSignalSpy> saved_;
    std::unique_ptr<QSignalSpy> failed_;
    // QPointer goes null if the held socket is destroyed, which the progress test checks before
    // writing to it.
    QPointer<QTcpSocket> heldSocket_;

    QWebEnginePage *page() const { return qobject_cast<QWebEngineView *>(view_->viewElement())->page(); }

    void startView(const std::shared_ptr<TempProfile> &profile)
    {
        // The spies are attached before initialize() so no download signal can be missed.
        view_ = std::make_unique<QtWebEngineWebView>(testing::saveContext(profile));
        saved_ = std::make_unique<QSignalSpy>(view_.get(), &WebView::downloadSaved);
        failed_ = std::make_unique<QSignalSpy>(view_.get(), &WebView::downloadFailed);
        KELVRA_COMPLETES(view_->setPopupWindowPolicy(1));
        KELVRA_COMPLETES(view_->initialize());
    }

    // Starts a download either by navigating to the attachment or by a download link to it.
    void startDownload(const QString &how)
    {
        if (how == QLatin1String("attachment")) {
            // A plain navigation; the attachment header in the /export response turns it into a
            // download.
            KELVRA_COMPLETES(view_->load(QUrl(server_.origin() + QStringLiteral("/export"))));
            return;
        }
        bool clicked = false;
        // The relative href resolves against the current page, so loadStartPage must have run
        // first; the download attribute supplies the suggested name.
        page()->runJavaScript(QStringLiteral("(() => { const a = document.createElement('a');"
                                             " a.href = '/export'; a.download = 'export.csv';"
                                             " document.body.append(a); a.click(); return true; })()"),
                              [&clicked](const QVariant &) { clicked = true; });
        // This waits only for the script to finish, not for the download; callers wait on the
        // spies.
        QTRY_VERIFY_WITH_TIMEOUT(clicked, engineWait);
    }

    void loadStartPage()
    {
        // The spy exists before load() is called so a fast loadFinished is still counted.
        QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
        KELVRA_COMPLETES(view_->load(QUrl(server_.origin() + QStringLiteral("/start.html"))));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, engineWait);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(root_.isValid());
        QFile start(root_.filePath(QStringLiteral("start.html")));
        QVERIFY(start.open(QIODevice::WriteOnly));
        start.write("<!DOCTYPE html><html><body><p>Exports</p></body></html>");
        start.close();
        QVERIFY(server_.listen());
        // Sends the full head and body, then closes.
        server_.setHandler(QStringLiteral("/export"), [this](QTcpSocket &socket) {
            socket.write(attachmentHead(exportBytes_.size()) + exportBytes_);
            socket.disconnectFromHost();
        });
        // Sends half of the body and holds the rest until the test lets it go.
        server_.setHandler(QStringLiteral("/slow-export"), [this](QTcpSocket &socket) {
            socket.write(attachmentHead(exportBytes_.size()) + exportBytes_.left(exportBytes_.size() / 2));
            // The socket stays open with half the body sent; the progress test writes the rest and
            // closes it.
            heldSocket_ = &socket;
        });
        // Promises the whole body and closes after a third of it.
        server_.setHandler(QStringLiteral("/cut-export"), [this](QTcpSocket &socket) {
            // Content-Length promises 3145728 bytes, but only 1048576 are sent before the close.
            socket.write(attachmentHead(exportBytes_.size()) + exportBytes_.left(exportBytes_.size() / 3));
            socket.disconnectFromHost();
        });
        // A chunked body that stops without its last chunk.
        server_.setHandler(QStringLiteral("/cut-chunked-export"), [this](QTcpSocket &socket) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/csv\r\nTransfer-Encoding: chunked\r\n"
                         "Content-Disposition: attachment; filename=\"export.csv\"\r\nConnection: close\r\n\r\n");
            // Each chunk is 262144 bytes, written as hex size, CRLF, data, CRLF; the zero-size
            // terminating chunk is never sent, so the body never ends properly.
            const QByteArray chunk = exportBytes_.left(256 * 1024);
            for (int i = 0; i < 3; ++i)
                socket.write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
            socket.disconnectFromHost();
        });
    }

    void init()
    {
        // A fresh profile per test keeps each test's downloads folder free of earlier files.
        profile_ = std::make_shared<TempProfile>();
        QVERIFY(profile_->isValid());
        startView(profile_);
    }

    void cleanup()
    {
        saved_.reset();
        failed_.reset();
        // view_ is null if init() stopped before startView, for example when the profile was
        // invalid.
        if (view_)
            KELVRA_COMPLETES(view_->dispose());
        view_.reset();
    }

    void downloadsLandWholeUnderFreshNames_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("attachment response") << QStringLiteral("attachment");
        QTest::newRow("download link to a web address") << QStringLiteral("link");
    }

    void downloadsLandWholeUnderFreshNames()
    {
        QFETCH(QString, how);
        loadStartPage();
        // The same export three times: the plain name, then the stamped one, then the next.
        const QString stamped = stampedFileName(QStringLiteral("export.csv"), testing::newYear2026);
        const QStringList expected{QStringLiteral("export.csv"), stamped,
                                   stampedFileName(QStringLiteral("export.csv"), testing::newYear2026, 2)};
        for (int i = 0; i < expected.size(); ++i) {
            startDownload(how);
            // Waits for the (i + 1)th saved signal, so each download must finish before the next
            // one starts.
            QTRY_COMPARE_WITH_TIMEOUT(saved_->size(), i + 1, engineWait);
            const QString path = saved_->at(i).at(0).toString();
            QCOMPARE(path, QDir::toNativeSeparators(QDir(profile_->downloads()).filePath(expected.at(i))));
            QVERIFY(readAll(path) == exportBytes_);
        }
        // The message is read only when failed_ is not empty, since first() on an empty spy is
        // invalid.
        QVERIFY2(failed_->isEmpty(), failed_->isEmpty() ? "" : qPrintable(failed_->first().at(0).toString()));
        // No part file is left beside the finished ones.
        QStringList sorted = expected;
        sorted.sort();
        // The folder must hold exactly the three finished files, with no partial file left over.
        QCOMPARE(entriesOf(profile_->downloads()), sorted);
    }

    void anExistingFileIsNeverReplaced()
    {
        QVERIFY(QDir().mkpath(profile_->downloads()));
        QFile existing(QDir(profile_->downloads()).filePath(QStringLiteral("export.csv")));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("keep me");
        existing.close();
        loadStartPage();
        startDownload(QStringLiteral("attachment"));
        QTRY_COMPARE_WITH_TIMEOUT(saved_->size(), 1, engineWait);
        // The earlier file's content is unchanged, and the download went to the stamped name
        // instead.
        QCOMPARE(readAll(existing.fileName()), QByteArray("keep me"));
        QVERIFY(saved_->first().at(0).toString().endsWith(
            stampedFileName(QStringLiteral("export.csv"), testing::newYear2026)));
    }

    void cutShortDownloadsLeaveNothingAndReportTheFailure_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("closed before the promised length") << QStringLiteral("/cut-export");
        QTest::newRow("chunked body without its end") << QStringLiteral("/cut-chunked-export");
    }

    void cutShortDownloadsLeaveNothingAndReportTheFailure()
    {
        QFETCH(QString, path);
        loadStartPage();
        KELVRA_COMPLETES(view_->load(QUrl(server_.origin() + path)));
        // Exactly one failure must be reported, and its message must name the file.
        QTRY_COMPARE_WITH_TIMEOUT(failed_->size(), 1, engineWait);
        QVERIFY(failed_->first().at(0).toString().contains(QStringLiteral("export.csv")));
        QVERIFY(saved_->isEmpty());
        // Cleanup of the partial file may complete after the failure signal, so this waits; a
        // missing folder also lists as empty.
        QTRY_COMPARE_WITH_TIMEOUT(entriesOf(profile_->downloads()), QStringList(), engineWait);
    }

    void progressShowsInTheViewWhileADownloadRuns()
    {
        auto *element = qobject_cast<EngineView *>(view_->viewElement());
        QVERIFY(element);
        // The view is shown and exposed because isVisible() on the strip is only true once its
        // window is shown.
        element->resize(800, 600);
        element->show();
        QVERIFY(QTest::qWaitForWindowExposed(element));
        loadStartPage();
        KELVRA_COMPLETES(view_->load(QUrl(server_.origin() + QStringLiteral("/slow-export"))));
        QTRY_VERIFY_WITH_TIMEOUT(element->downloadStrip()->isVisible(), engineWait);
        // Half of the promised length has arrived while the socket is held, so the strip reads 50
        // %.
        QTRY_COMPARE_WITH_TIMEOUT(element->downloadStrip()->text(), QStringLiteral("Downloading export.csv: 50 %"),
                                  engineWait);
        QVERIFY(heldSocket_);
        // Releases the held response by sending the remaining half and closing.
        heldSocket_->write(exportBytes_.mid(exportBytes_.size() / 2));
        heldSocket_->disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(saved_->size(), 1, engineWait);
        // Once the file is saved, the strip must be hidden again.
        QVERIFY(!element->downloadStrip()->isVisible());
        QVERIFY(readAll(saved_->first().at(0).toString()) == exportBytes_);
    }

    void withoutAProfileFolderNothingIsWritten()
    {
        // Disposes the view that init() built for the normal profile; the test framework still
        // calls cleanup() afterwards, which then disposes this test's view.
        cleanup();
        auto noProfile = std::make_shared<TempProfile>();
        // With the profile variable unset, the view has no user profile folder to put downloads
        // in.
        noProfile->unsetVariable(profileVariableName());
        startView(noProfile);
        loadStartPage();
        startDownload(QStringLiteral("attachment"));
        QTRY_COMPARE_WITH_TIMEOUT(failed_->size(), 1, engineWait);
        QCOMPARE(failed_->first().at(0).toString(), QStringLiteral("Windows user profile was not found."));
        QVERIFY(saved_->isEmpty());
        // No downloads folder may have been created.
        QVERIFY(!QFileInfo::exists(noProfile->downloads()));
    }
};

KELVRA_ENGINE_TEST_MAIN(TestEngineDownloads)

#include "test_engine_downloads.moc"
