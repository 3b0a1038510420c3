// The start-up sequence against a recording window control and display query.
#include "app/display_query.h"
#include "app/start_up.h"
#include "app/window_control.h"
#include "platform/failure.h"
#include "support/task_outcome.h"

#include <QTest>

#include <QCoro/QCoroTask>

using namespace kelvra;

namespace {

// Records every request in order; a request named in failOn throws.
class RecordingWindow final : public WindowControl {
public:
    // One entry per request, with its arguments formatted in, for example "setSize 1280x820".
    QStringList calls;
    // State queries report these flags, and the matching corrective calls clear them.
    bool fullScreen = false, maximized = false, minimized = false;
    // setSize and setPosition update this rectangle, and bounds reports it.
    QRectF geometry{0, 0, 640, 480};
    // Prefix of the request that must fail. Empty means nothing fails, and "setCaption" matches
    // "setCaption" followed by any caption.
    QString failOn;

    QCoro::Task<> initialize() override { co_return note(QStringLiteral("initialize")); }
    QCoro::Task<> waitUntilReadyToShow() override { co_return note(QStringLiteral("ready")); }
    QCoro::Task<bool> isFullScreen() override { note(QStringLiteral("isFullScreen")); co_return fullScreen; }
    QCoro::Task<bool> isMaximized() override { note(QStringLiteral("isMaximized")); co_return maximized; }
    QCoro::Task<bool> isMinimized() override { note(QStringLiteral("isMinimized")); co_return minimized; }
    // The flag is cleared before note, so even a request made to fail leaves the state changed.
    QCoro::Task<> leaveFullScreen() override { fullScreen = false; co_return note(QStringLiteral("leaveFullScreen")); }
    QCoro::Task<> unmaximize() override { maximized = false; co_return note(QStringLiteral("unmaximize")); }
    QCoro::Task<> restore() override { minimized = false; co_return note(QStringLiteral("restore")); }
    // The size is recorded before it is applied, so a failing setSize leaves the geometry
    // unchanged.
    QCoro::Task<> setSize(QSizeF size) override
    {
        note(QStringLiteral("setSize %1x%2").arg(size.width()).arg(size.height()));
        geometry.setSize(size);
        co_return;
    }
    QCoro::Task<> setPosition(QPointF p) override
    {
        note(QStringLiteral("setPosition %1,%2").arg(p.x()).arg(p.y()));
        geometry.moveTopLeft(p);
        co_return;
    }
    QCoro::Task<QRectF> bounds() override { note(QStringLiteral("bounds")); co_return geometry; }
    QCoro::Task<> setMinimumSize(QSizeF s) override
    {
        co_return note(QStringLiteral("setMinimumSize %1x%2").arg(s.width()).arg(s.height()));
    }
    QCoro::Task<> setCaption(QString caption) override { co_return note(QStringLiteral("setCaption ") + caption); }
    QCoro::Task<> showActive() override { co_return note(QStringLiteral("show")); }
    QCoro::Task<> focus() override { co_return note(QStringLiteral("focus")); }

private:
    // Records the call before throwing, so a failed request still appears in calls. The throw
    // happens inside the coroutine and reaches whoever awaits it.
    void note(const QString &call)
    {
        calls.append(call);
        if (!failOn.isEmpty() && call.startsWith(failOn))
            throw Failure(QStringLiteral("window request failed: ") + call);
    }
};

// A single display at the origin. Its third size is the area the expected start-up position is
// centred in, and the pointer sits at (100, 100) on it.
class OneDisplay final : public DisplayQuery {
public:
    QCoro::Task<DisplayRecord> primaryDisplay() override
    {
        co_return DisplayRecord{QSizeF(1920, 1080), QPointF(0, 0), QSizeF(1920, 1040)};
    }
    QCoro::Task<QList<DisplayRecord>> allDisplays() override
    {
        const DisplayRecord primary = co_await primaryDisplay();
        co_return QList<DisplayRecord>{primary};
    }
    QCoro::Task<QPointF> pointerPosition() override { co_return QPointF(100, 100); }
};

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each flag adds its corrective call right after its own query. The order is always full
    // screen, then maximised, then minimised, and the window is only ever left in normal state.
    void runsTheStepsInOrder_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QStringList>("stateSteps");

        const QString fs = QStringLiteral("isFullScreen"), mx = QStringLiteral("isMaximized"),
                      mn = QStringLiteral("isMinimized");
        QTest::newRow("normal") << false << false << false << QStringList{fs, mx, mn};
        QTest::newRow("full screen") << true << false << false
                                     << QStringList{fs, QStringLiteral("leaveFullScreen"), mx, mn};
        QTest::newRow("maximised") << false << true << false << QStringList{fs, mx, QStringLiteral("unmaximize"), mn};
        QTest::newRow("minimised") << false << false << true << QStringList{fs, mx, mn, QStringLiteral("restore")};
        QTest::newRow("all three") << true << true << true
                                   << QStringList{fs, QStringLiteral("leaveFullScreen"), mx, QStringLiteral("unmaximize"),
                                                  mn, QStringLiteral("restore")};
    }

    void runsTheStepsInOrder()
    {
        QFETCH(bool, fullScreen);
        QFETCH(bool, maximized);
        QFETCH(bool, minimized);
        QFETCH(QStringList, stateSteps);

        auto window = std::make_shared<RecordingWindow>();
        window->fullScreen = fullScreen;
        window->maximized = maximized;
        window->minimized = minimized;
        // -1 marks the callback as never run.
        int callsWhenRootBuilt = -1;
        // waitFor spins the event loop until the start-up task finishes. The root callback records
        // how many requests had been made when it ran.
        QCoro::waitFor(runStartUp(window, std::make_shared<OneDisplay>(),
                                  [&] { callsWhenRootBuilt = int(window->calls.size()); }));

        QStringList expected{QStringLiteral("initialize"), QStringLiteral("ready")};
        expected += stateSteps;
        // Centred in the visible area 1920 x 1040: (960 - 640, 520 - 410).
        expected += {QStringLiteral("setSize 1280x820"), QStringLiteral("bounds"), QStringLiteral("setPosition 320,110"),
                     QStringLiteral("setMinimumSize 1024x720"), QStringLiteral("setCaption Kelvra ERP"),
                     QStringLiteral("isMinimized"), QStringLiteral("show"), QStringLiteral("focus")};
        QCOMPARE(window->calls, expected);
        // Every corrective call must have left the window in normal state.
        QVERIFY(!window->fullScreen && !window->maximized && !window->minimized);
        // Every setting is applied before the window shows; the root comes after the showing task started.
        QVERIFY(window->calls.indexOf(QStringLiteral("show")) > window->calls.indexOf(QStringLiteral("setCaption Kelvra ERP")));
        // The root callback ran after focus was recorded, so after every window request in the
        // list.
        QCOMPARE(callsWhenRootBuilt, int(expected.size()));
    }

    void aFailedRequestStopsStartUpBeforeTheRoot_data()
    {
        QTest::addColumn<QString>("failingCall");
        // Each row fails a different stage: the very first request, the position lookup, and the
        // last setting before show.
        QTest::newRow("initialise") << QStringLiteral("initialize");
        QTest::newRow("bounds") << QStringLiteral("bounds");
        QTest::newRow("caption") << QStringLiteral("setCaption");
    }

    void aFailedRequestStopsStartUpBeforeTheRoot()
    {
        QFETCH(QString, failingCall);
        auto window = std::make_shared<RecordingWindow>();
        window->failOn = failingCall;
        bool rootBuilt = false;
        const auto failure = kelvra::test::failureOf(
            runStartUp(window, std::make_shared<OneDisplay>(), [&] { rootBuilt = true; }));
        QVERIFY(failure.has_value());
        // The failure text includes the request name because note puts the call into the Failure
        // message.
        QVERIFY2(failure->contains(failingCall), qPrintable(*failure));
        QVERIFY(!rootBuilt);
        // A failure before showing also means the window is never shown.
        QVERIFY(!window->calls.contains(QStringLiteral("show")));
    }

    void aFailureWhileShowingStillBuildsTheRoot()
    {
        auto window = std::make_shared<RecordingWindow>();
        // Only the show request fails, and start-up still ends normally and builds the root.
        window->failOn = QStringLiteral("show");
        bool rootBuilt = false;
        QCoro::waitFor(runStartUp(window, std::make_shared<OneDisplay>(), [&] { rootBuilt = true; }));
        QVERIFY(rootBuilt);
        // The focus request comes after show and is skipped once show fails.
        QVERIFY(!window->calls.contains(QStringLiteral("focus")));
    }
};

// The test needs no widgets or windows, so a core application is enough.
QTEST_GUILESS_MAIN(StartUpTest)
#include "test_start_up.moc"
