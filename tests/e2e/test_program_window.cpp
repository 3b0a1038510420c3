// The real program under a virtual display: its window, its placement and the demo app in it.
#include "support/program_under_test.h"
#include "support/static_http_server.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using kelvra::test::ProgramUnderTest;
using kelvra::test::StaticHttpServer;

class ProgramWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        const QUrl start(QStringLiteral(KELVRA_START_URL));
        if (start.scheme() != QLatin1String("http") || start.host() != QLatin1String("127.0.0.1"))
            QSKIP("The program is built for a remote start address; scripts/test builds it for loopback.");
        server_ = std::make_unique<StaticHttpServer>(QStringLiteral(KELVRA_SOURCE_DIR "/demo"));
        QVERIFY2(server_->listen(quint16(start.port())), "the start address's loopback port is taken");
    }

    void windowIsPlacedAndShowsTheDemo()
    {
        ProgramUnderTest program;
        QVERIFY(program.start());
        // The demo's start page and its style sheet are fetched by the engine.
        QTRY_VERIFY_WITH_TIMEOUT(server_->requestedPaths().contains(QStringLiteral("/style.css")), 30000);
        const QString window = program.waitForWindow();
        QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no window appeared: ") + program.output()));

        // 1280 x 820, centred in the visible area of the display under the pointer.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_COMPARE_WITH_TIMEOUT(program.geometry(window).size(), QSize(1280, 820), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(program.geometry(window).topLeft(),
                                  QPoint(screen.x() + screen.width() / 2 - 640, screen.y() + screen.height() / 2 - 410),
                                  10000);
        const QRect geometry = program.geometry(window);
        QCOMPARE(geometry.x(), screen.x() + screen.width() / 2 - 640);
        QCOMPARE(geometry.y(), screen.y() + screen.height() / 2 - 410);
        QVERIFY2(program.normalHints(window).contains(QStringLiteral("minimum size: 1024 by 720")),
                 qPrintable(program.normalHints(window)));

        // The toolbar is drawn in its dark colour across the top, the page below it in white.
        QImage shot;
        QTRY_VERIFY_WITH_TIMEOUT((shot = program.screenshot(window), !shot.isNull() &&
                                  shot.pixelColor(600, 27) == QColor(0x07, 0x14, 0x26)), 20000);
        if (qEnvironmentVariableIsSet("KELVRA_SCREENSHOT_DIR"))
            shot.save(qEnvironmentVariable("KELVRA_SCREENSHOT_DIR") + QStringLiteral("/program_window.png"));
    }

private:
    std::unique_ptr<StaticHttpServer> server_;
};

QTEST_MAIN(ProgramWindowTest)
#include "test_program_window.moc"
