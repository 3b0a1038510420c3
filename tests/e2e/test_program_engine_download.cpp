// The real program saves a server's attachment response into the profile's Downloads folder.
#include "support/program_under_test.h"
#include "support/static_http_server.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using kelvra::test::ProgramUnderTest;
using kelvra::test::StaticHttpServer;

// initTestCase writes an index page that navigates to /export, fills body_ with random bytes and
// serves them as an attachment on the start address's port. The test then starts the program and
// waits for the whole file.
class ProgramEngineDownloadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QUrl start(QStringLiteral(KELVRA_START_URL));
        if (start.scheme() != QLatin1String("http") || start.host() != QLatin1String("127.0.0.1"))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
        QVERIFY(root_.isValid());
        // The start page asks for the export as soon as it has loaded, as an ERP export button would.
        QFile index(root_.filePath(QStringLiteral("index.html")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("<!DOCTYPE html><html><head><title>Exports</title></head><body><p>Exports</p>"
                    "<script>addEventListener('load', () => { location.href = '/export'; });</script></body></html>");
        index.close();
        // 2 * 1024 * 1024 + 5 is 2,097,157 bytes, so a short or truncated save fails the
        // whole-content comparison.
        body_.resize(2 * 1024 * 1024 + 5);
        // A fixed seed gives the same body on every run; bounded(256) yields values 0 to 255.
        QRandomGenerator generator(7);
        for (char &byte : body_)
            byte = char(generator.bounded(256));
        server_ = std::make_unique<StaticHttpServer>(root_.path());
        // The handler captures this and reads body_. Members are destroyed in reverse order of
        // declaration, so server_ goes before body_ and root_.
        server_->setHandler(QStringLiteral("/export"), [this](QTcpSocket &socket) {
            socket.write(StaticHttpServer::response(200, "application/octet-stream", body_,
                                                    {{"Content-Disposition", "attachment; filename=\"ledger 2026.bin\""}}));
            socket.disconnectFromHost();
        });
        // The server takes the start address's own port, so the program's first load reaches it;
        // if the port is busy the test fails here.
        QVERIFY2(server_->listen(quint16(start.port())), "the start address's loopback port is taken");
    }

    void attachmentLandsWholeInTheDownloadsFolder()
    {
        ProgramUnderTest program;
        QVERIFY(program.start());
        const QString saved = QDir(program.profileFolder()).filePath(QStringLiteral("Downloads/ledger 2026.bin"));
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(saved), qPrintable(program.output()), 30000);
        QFile file(saved);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == body_);
        // Only the finished file is there: no part file stayed behind.
        QCOMPARE(QDir(program.profileFolder() + QStringLiteral("/Downloads"))
                     .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("ledger 2026.bin")});
        // The program must still be running after the download has finished.
        QCOMPARE(program.process().state(), QProcess::Running);
    }

private:
    QTemporaryDir root_;
    QByteArray body_;
    std::unique_ptr<StaticHttpServer> server_;
};

QTEST_MAIN(ProgramEngineDownloadTest)
#include "test_program_engine_download.moc"
