/*
 * Drives WindowsErpShellState against a scripted FakeWebView and a RecordingUrlOpener. The tests
 * cover the initialisation run, failure and retry, the loading flag, the origin filter on page
 * messages, download notices, the navigation guards and teardown. Each Fixture hands ownership of
 * the fake view to the state but keeps a QPointer to it, so a test can still reach the view after
 * the state is gone and can see when the view is deleted. The fake records every operation in
 * order and can be told to fail, hang or later release any step, which is how tests reach states
 * in the middle of a run.
 */
#include "platform/failure.h"
#include "shell/windows_erp_shell_state.h"
#include "support/fake_web_view.h"
#include "support/recording_url_opener.h"

#include <QCoro/QCoroSignal>
#include <QJsonObject>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace kelvra;
using Op = FakeWebView::Op;

namespace {

// Serves both as the address the state loads and as the only origin whose page messages are
// dispatched; openExternal must also hand it over with its query intact.
const QUrl startAddress(QStringLiteral("https://erp.kelvra.example/?client=kelvra-app-v4.2"));

// Records every message handed to the dispatcher. When told to, each dispatch then waits until
// finishDispatches() so that tests can see several in flight at once.
class RecordingShellState : public WindowsErpShellState {
    Q_OBJECT

public:
    using WindowsErpShellState::WindowsErpShellState;

    // Appends before the optional wait and increments finished after it, so started.size() minus
    // finished is the number of dispatches still suspended.
    QCoro::Task<> handleWindowsMessage(QJsonValue message) override
    {
        started.append(message);
        if (holdDispatches)
            co_await qCoro(this, &RecordingShellState::dispatchesFinished);
        ++finished;
    }

    // Every held dispatch awaits the same signal, so one emission resumes all of them together.
    void finishDispatches() { Q_EMIT dispatchesFinished(); }

    QList<QJsonValue> started;
    int finished = 0;
    // Must be set before messages arrive; a dispatch started while this is false finishes before
    // postMessage returns.
    bool holdDispatches = false;

Q_SIGNALS:
    void dispatchesFinished();
};

struct Fixture {
    Fixture()
    {
        // The raw pointer is taken before ownership moves into the state; the QPointer then turns
        // null once disposal deletes the view.
        auto owned = std::make_unique<FakeWebView>();
        view = owned.get();
        // Shared with the state so a test can set answer or failureText after construction and
        // still read what was opened.
        opener = std::make_shared<RecordingUrlOpener>();
        state = std::make_unique<RecordingShellState>(std::move(owned), opener, startAddress);
    }

    QPointer<FakeWebView> view;
    std::shared_ptr<RecordingUrlOpener> opener;
    std::unique_ptr<RecordingShellState> state;
};

// Equal n gives equal values, so lists of dispatched messages can be compared directly.
QJsonValue sampleMessage(int n)
{
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("download")}, {QStringLiteral("n"), n}};
}

} // namespace

class TestWindowsErpShellState : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsInStartingStateWithProgress();
    void successfulRunTakesEveryStepInOrder();
    void failureAtAnyStepShowsItsTextAndStops_data();
    void failureAtAnyStepShowsItsTextAndStops();
    void retryAfterFailureKeepsOneSubscription_data();
    void retryAfterFailureKeepsOneSubscription();
    void retryThatFailsAgainShowsTheNewText();
    void runStartedDuringARunIsIgnored();
    void loadingStatesDriveTheProgressFlag_data();
    void loadingStatesDriveTheProgressFlag();
    void messagesFromOtherOriginsAreDropped_data();
    void messagesFromOtherOriginsAreDropped();
    void dispatchesRunWithoutWaitingForEachOther();
    void pageMessageErrorsReachNoHandler();
    void engineDownloadOutcomesBecomeNotices();
    void destructionDuringARunChangesNothing_data();
    void destructionDuringARunChangesNothing();
    void webViewLivesUntilItsDisposalCompletes();
    void openExternalHandsOverTheStartAddress();
    void backAndRefreshBeforeInitialisationChangeNothing();
};

void TestWindowsErpShellState::startsInStartingStateWithProgress()
{
    Fixture f;
    QVERIFY(!f.state->isReady());
    // Progress already shows before initialize is ever called.
    QVERIFY(f.state->isLoading());
    QVERIFY(!f.state->errorText());
    QVERIFY(f.state->isStillShown());
    QCOMPARE(f.state->webView(), f.view.data());
    // The web view is constructed, not initialised.
    QVERIFY(f.view->calls().isEmpty());
}

void TestWindowsErpShellState::successfulRunTakesEveryStepInOrder()
{
    Fixture f;
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);
    // waitFor runs the coroutine to completion, so every step has settled before the checks below.
    QCoro::waitFor(f.state->initialize());

    // The full sequence a successful run must issue, in this order and with no repeats.
    const QList<Op> expected{Op::Initialize, Op::SetBackgroundColor, Op::SetPopupWindowPolicy,
                             Op::AddDocumentScript, Op::Load};
    QCOMPARE(f.view->calls(), expected);
    QCOMPARE(f.view->backgroundColor(), QColor::fromRgba(0xFFFFFFFF));
    QCOMPARE(f.view->popupWindowPolicy(), 1);
    QCOMPARE(f.view->scripts().size(), 1);
    QCOMPARE(f.view->loadedAddresses(), QList<QUrl>{startAddress});
    QVERIFY(f.state->isReady());
    QVERIFY(!f.state->errorText());
    // Ready as soon as the address is taken: the page is still loading.
    QVERIFY(f.state->isLoading());
    // The whole run emits changed once, not once per step.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!f.state->isInitializing());
}

void TestWindowsErpShellState::failureAtAnyStepShowsItsTextAndStops_data()
{
    // callsMade is the failing step's position in the sequence, so matching the count and the last
    // call proves no later step ran.
    QTest::addColumn<Op>("failing");
    QTest::addColumn<int>("callsMade");
    QTest::newRow("initialise") << Op::Initialize << 1;
    QTest::newRow("background colour") << Op::SetBackgroundColor << 2;
    QTest::newRow("pop-up policy") << Op::SetPopupWindowPolicy << 3;
    QTest::newRow("document script") << Op::AddDocumentScript << 4;
    QTest::newRow("load") << Op::Load << 5;
}

void TestWindowsErpShellState::failureAtAnyStepShowsItsTextAndStops()
{
    QFETCH(Op, failing);
    QFETCH(int, callsMade);
    Fixture f;
    const QString text = QStringLiteral("The WebView2 runtime is not installed.");
    f.view->fail(failing, text);
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);

    QCoro::waitFor(f.state->initialize());

    QCOMPARE(f.view->calls().size(), callsMade);
    QCOMPARE(f.view->calls().last(), failing);
    QCOMPARE(f.state->errorText(), std::optional<QString>(text));
    QVERIFY(!f.state->isLoading());
    QVERIFY(!f.state->isReady());
    // A failed run also emits changed exactly once, carrying the error together with the cleared
    // progress flag.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!f.state->isInitializing());
}

void TestWindowsErpShellState::retryAfterFailureKeepsOneSubscription_data()
{
    QTest::addColumn<Op>("failing");
    // A failure at AddDocumentScript ends the first run before the message subscription; a failure
    // at Load ends it after, so the retry must not subscribe a second time.
    QTest::newRow("before the subscription") << Op::AddDocumentScript;
    QTest::newRow("after the subscription") << Op::Load;
}

void TestWindowsErpShellState::retryAfterFailureKeepsOneSubscription()
{
    QFETCH(Op, failing);
    Fixture f;
    f.view->fail(failing, QStringLiteral("first"));
    QCoro::waitFor(f.state->initialize());
    QVERIFY(f.state->errorText());

    // Clears the scripted failure so the retry can pass that step.
    f.view->succeed(failing);
    QCoro::waitFor(f.state->initialize());

    // On failure this prints the unexpected error text instead of just the condition.
    QVERIFY2(!f.state->errorText(), qPrintable(f.state->errorText().value_or(QString())));
    QVERIFY(f.state->isReady());
    QCOMPARE(f.view->loadedAddresses().last(), startAddress);

    // Whichever run subscribed, each page message reaches the dispatcher exactly once.
    f.view->postMessage(sampleMessage(1), startAddress);
    f.view->postMessage(sampleMessage(2), startAddress);
    QCOMPARE(f.state->started, (QList<QJsonValue>{sampleMessage(1), sampleMessage(2)}));

    // One loading-state connection too: one change per reported state.
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);
    f.view->reportState(LoadingState::NavigationCompleted);
    QCOMPARE(changed.count(), 1);
}

void TestWindowsErpShellState::retryThatFailsAgainShowsTheNewText()
{
    Fixture f;
    // Both runs fail at their first step, so the second text has to replace the first rather than
    // be dropped.
    f.view->fail(Op::Initialize, QStringLiteral("first failure"));
    QCoro::waitFor(f.state->initialize());
    f.view->fail(Op::Initialize, QStringLiteral("second failure"));
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);

    QCoro::waitFor(f.state->initialize());

    QCOMPARE(f.state->errorText(), std::optional<QString>(QStringLiteral("second failure")));
    QVERIFY(!f.state->isReady());
    // Only the second run's outcome is counted, since the spy is created after the first.
    QCOMPARE(changed.count(), 1);
}

void TestWindowsErpShellState::runStartedDuringARunIsIgnored()
{
    Fixture f;
    f.view->fail(Op::Initialize, QStringLiteral("first"));
    QCoro::waitFor(f.state->initialize());
    // Leaves the next Initialize unfinished, keeping the retry in flight.
    f.view->hang(Op::Initialize);

    f.state->initialize(); // the Retry press
    QVERIFY(f.state->isInitializing());
    // While the retry runs the earlier error stays and no progress shows.
    QCOMPARE(f.state->errorText(), std::optional<QString>(QStringLiteral("first")));
    QVERIFY(!f.state->isLoading());

    f.state->initialize(); // pressed again while the first retry is under way
    f.state->initialize();
    // One call from the failed first run and one from the retry; the two extra presses add none.
    QCOMPARE(f.view->callCount(Op::Initialize), 2);

    f.view->release(Op::Initialize);
    // QTRY_VERIFY spins the event loop, letting the released step finish the rest of the run.
    QTRY_VERIFY(f.state->isReady());
    QVERIFY(!f.state->errorText());
    QCOMPARE(f.view->callCount(Op::Load), 1);
    QVERIFY(!f.state->isInitializing());
}

void TestWindowsErpShellState::loadingStatesDriveTheProgressFlag_data()
{
    QTest::addColumn<QList<LoadingState>>("states");
    QTest::addColumn<bool>("loading");
    // With navigation completed, the progress flag clears.
    QTest::newRow("navigation completed") << QList<LoadingState>{LoadingState::NavigationCompleted} << false;
    QTest::newRow("none") << QList<LoadingState>{LoadingState::None} << false;
    QTest::newRow("loading again") << QList<LoadingState>{LoadingState::NavigationCompleted, LoadingState::Loading} << true;
    // The flag follows only the last reported state: Loading then None ends with it false.
    QTest::newRow("latest wins") << QList<LoadingState>{LoadingState::Loading, LoadingState::None} << false;
}

void TestWindowsErpShellState::loadingStatesDriveTheProgressFlag()
{
    QFETCH(QList<LoadingState>, states);
    QFETCH(bool, loading);
    Fixture f;
    QCoro::waitFor(f.state->initialize());
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);

    for (LoadingState state : states)
        f.view->reportState(state);

    QCOMPARE(f.state->isLoading(), loading);
    // Each report emits changed even when the flag does not move, so "latest wins" counts two
    // although the first report repeats the value left by initialize.
    QCOMPARE(changed.count(), states.size());
    QVERIFY(f.state->isReady());
}

void TestWindowsErpShellState::messagesFromOtherOriginsAreDropped_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("dispatched");
    // An origin is the scheme, host and port only: path, query and fragment are ignored, the host
    // compares without case, and an explicit 443 equals the https default.
    QTest::newRow("start address") << startAddress.toString() << true;
    QTest::newRow("other path and query") << QStringLiteral("https://erp.kelvra.example/sales/42?tab=1#x") << true;
    QTest::newRow("explicit default port") << QStringLiteral("https://erp.kelvra.example:443/") << true;
    QTest::newRow("host in capitals") << QStringLiteral("HTTPS://ERP.KELVRA.EXAMPLE/") << true;
    QTest::newRow("other scheme") << QStringLiteral("http://erp.kelvra.example/") << false;
    QTest::newRow("other host") << QStringLiteral("https://evil.example/") << false;
    QTest::newRow("subdomain") << QStringLiteral("https://a.erp.kelvra.example/") << false;
    QTest::newRow("other port") << QStringLiteral("https://erp.kelvra.example:8443/") << false;
    // A message with no source URL is dropped as well.
    QTest::newRow("no source") << QString() << false;
    QTest::newRow("about blank") << QStringLiteral("about:blank") << false;
    QTest::newRow("data document") << QStringLiteral("data:text/html,<p>x</p>") << false;
}

void TestWindowsErpShellState::messagesFromOtherOriginsAreDropped()
{
    QFETCH(QString, source);
    QFETCH(bool, dispatched);
    Fixture f;
    QCoro::waitFor(f.state->initialize());

    f.view->postMessage(sampleMessage(7), QUrl(source));

    // A dropped message never reaches the dispatcher at all.
    QCOMPARE(f.state->started.size(), dispatched ? 1 : 0);
}

void TestWindowsErpShellState::dispatchesRunWithoutWaitingForEachOther()
{
    Fixture f;
    f.state->holdDispatches = true;
    // The subscription is made before the load, so messages can arrive before the view is ready.
    f.view->hang(Op::Load);
    // Not awaited: the run must stay suspended while messages are posted.
    f.state->initialize();
    QVERIFY(!f.state->isReady());

    f.view->postMessage(sampleMessage(1), startAddress);
    f.view->postMessage(sampleMessage(2), startAddress);
    // The second dispatch starts while the first is still held, so dispatches are not queued
    // behind each other.
    QCOMPARE(f.state->started.size(), 2);
    QCOMPARE(f.state->finished, 0);

    f.state->finishDispatches();
    // Both resume from one emission; QTRY_COMPARE lets them run.
    QTRY_COMPARE(f.state->finished, 2);
    f.view->release(Op::Load);
    QTRY_VERIFY(f.state->isReady());
}

void TestWindowsErpShellState::pageMessageErrorsReachNoHandler()
{
    Fixture f;
    QCoro::waitFor(f.state->initialize());
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);
    QSignalSpy notices(f.state.get(), &WindowsErpShellState::noticeRequested);

    // The error neither changes state nor raises a notice, and the message after it is still
    // dispatched.
    f.view->postMessageError(QStringLiteral("Unexpected token"));
    f.view->postMessage(sampleMessage(3), startAddress);

    QCOMPARE(changed.count(), 0);
    QCOMPARE(notices.count(), 0);
    QCOMPARE(f.state->started, QList<QJsonValue>{sampleMessage(3)});
}

void TestWindowsErpShellState::engineDownloadOutcomesBecomeNotices()
{
    Fixture f;
    QSignalSpy notices(f.state.get(), &WindowsErpShellState::noticeRequested);

    // A saved download becomes a notice with a "Downloaded to" prefix on the path; a failed one is
    // prefixed with "Action failed:".
    Q_EMIT f.view->downloadSaved(QStringLiteral("/home/ana/Downloads/export_1767225600000.csv"));
    Q_EMIT f.view->downloadFailed(QStringLiteral("The server closed the connection early."));

    QCOMPARE(notices.count(), 2);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Downloaded to /home/ana/Downloads/export_1767225600000.csv"));
    QCOMPARE(notices.at(1).at(0).toString(), QStringLiteral("Action failed: The server closed the connection early."));

    // Once the screen has gone, an outcome that still arrives shows nothing.
    QPointer<FakeWebView> view = f.view;
    // The view outlives the state here, so its signals can still fire after the state is gone.
    f.state.reset();
    QVERIFY(view);
    Q_EMIT view->downloadSaved(QStringLiteral("/home/ana/Downloads/late.csv"));
    QCOMPARE(notices.count(), 2);
}

void TestWindowsErpShellState::destructionDuringARunChangesNothing_data()
{
    QTest::addColumn<Op>("hanging");
    QTest::addColumn<QString>("releaseFailure");
    QTest::newRow("initialise succeeds") << Op::Initialize << QString();
    QTest::newRow("initialise fails") << Op::Initialize << QStringLiteral("too late");
    QTest::newRow("load succeeds") << Op::Load << QString();
    QTest::newRow("load fails") << Op::Load << QStringLiteral("too late");
}

void TestWindowsErpShellState::destructionDuringARunChangesNothing()
{
    QFETCH(Op, hanging);
    QFETCH(QString, releaseFailure);
    Fixture f;
    // Holds the current step and disposal too, so the view survives the state and a late result
    // can still arrive.
    f.view->hang(hanging);
    f.view->hang(Op::Dispose);
    f.state->initialize();
    // Snapshot of the steps issued before destruction; only these may ever appear.
    const QList<Op> callsBefore = f.view->calls();
    int changes = 0;
    int notices = 0;
    connect(f.state.get(), &WindowsErpShellState::changed, this, [&changes] { ++changes; });
    connect(f.state.get(), &WindowsErpShellState::noticeRequested, this, [&notices] { ++notices; });

    // Destroys the state while a step is still pending.
    f.state.reset();
    QVERIFY(f.view);

    // An empty text releases the step as a success and a non-empty one as a failure, covering both
    // late outcomes.
    f.view->release(hanging, releaseFailure);
    QTRY_COMPARE(f.view->hangingCount(hanging), 0);
    // The run ends with its current step: nothing after it, and nothing shown.
    const QList<Op> steps{Op::Initialize, Op::SetBackgroundColor, Op::SetPopupWindowPolicy,
                          Op::AddDocumentScript, Op::Load};
    // Any step not issued before destruction must never be issued afterwards.
    for (Op step : steps) {
        if (!callsBefore.contains(step))
            QCOMPARE(f.view->callCount(step), 0);
    }
    QCOMPARE(changes, 0);
    QCOMPARE(notices, 0);
    // Disposal waits for creation to settle, then goes ahead.
    QTRY_COMPARE(f.view->callCount(Op::Dispose), 1);
    f.view->release(Op::Dispose);
    // The QPointer turns null only when the view is really deleted, after disposal has been
    // released.
    QTRY_VERIFY(!f.view);
}

void TestWindowsErpShellState::webViewLivesUntilItsDisposalCompletes()
{
    Fixture f;
    QCoro::waitFor(f.state->initialize());
    f.view->hang(Op::Dispose);
    // Tracks the view's widget separately so its lifetime can be checked alongside the view's.
    QPointer<QWidget> element = f.view->element();
    // Captures the QPointer by value so the check still reaches the view after the fixture's state
    // is reset.
    const auto subscriptionCheck = [view = f.view] {
        // A message after destruction must not reach a dispatcher.
        view->postMessage(sampleMessage(9), startAddress);
    };

    f.state.reset();

    // Destroying the state starts disposal at once; with Dispose held, the view must stay alive.
    QCOMPARE(f.view->callCount(Op::Dispose), 1);
    subscriptionCheck();
    // Flushes pending deferred deletes, so a deleteLater issued before disposal finished would
    // show up here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.view);
    QVERIFY(element);

    f.view->release(Op::Dispose);
    QTRY_VERIFY(!f.view);
    // The widget goes with the view, not before it.
    QVERIFY(!element);
}

void TestWindowsErpShellState::openExternalHandsOverTheStartAddress()
{
    Fixture f;
    // A false answer is treated the same as success.
    f.opener->answer = false; // a refusal is not examined
    QCoro::waitFor(f.state->openExternal());
    QCOMPARE(f.opener->opened, QList<QUrl>{startAddress});
    // The query must reach the opener unchanged.
    QCOMPARE(f.opener->opened.first().query(), QStringLiteral("client=kelvra-app-v4.2"));

    f.opener->failureText = QStringLiteral("No browser");
    // Turns a thrown Failure into a bool so the test can assert on it.
    const auto failsWithFailure = [](WindowsErpShellState *state) -> QCoro::Task<bool> {
        try {
            co_await state->openExternal();
        } catch (const Failure &) {
            co_return true;
        }
        co_return false;
    };
    const bool failed = QCoro::waitFor(failsWithFailure(f.state.get()));
    // The failure is left to the caller; the screen's state does not change.
    QVERIFY(failed);
    // A failure to open externally does not become the screen's error text.
    QVERIFY(!f.state->errorText());
}

void TestWindowsErpShellState::backAndRefreshBeforeInitialisationChangeNothing()
{
    Fixture f;
    QSignalSpy changed(f.state.get(), &WindowsErpShellState::changed);
    QSignalSpy notices(f.state.get(), &WindowsErpShellState::noticeRequested);

    f.state->goBack();
    f.state->reload();
    // Flushes anything these calls might have queued, so a deferred effect would be counted below.
    QCoreApplication::processEvents();

    QCOMPARE(f.view->callCount(Op::GoBack), 0);
    QCOMPARE(f.view->callCount(Op::Reload), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(notices.count(), 0);

    // Once initialised, each call forwards to the view exactly once.
    QCoro::waitFor(f.state->initialize());
    f.state->goBack();
    f.state->reload();
    QCOMPARE(f.view->callCount(Op::GoBack), 1);
    QCOMPARE(f.view->callCount(Op::Reload), 1);
}

QTEST_MAIN(TestWindowsErpShellState)
#include "test_windows_erp_shell_state.moc"
