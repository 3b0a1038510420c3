/*
 * Tests WindowsErpShell, the widget screen that drives a FakeWebView through its initialise and
 * load steps. It shows a toolbar, a progress bar, a spinner, an error view, a body stack and a
 * notice bar. ShellFixture lets each test make the fake's operations hang, fail or succeed before
 * the first show, and showing the shell starts the run. The tests check which body page is
 * current, bar and body geometry in a 1280 x 820 window, retry handling, and toolbar actions sent
 * to the view or to a RecordingUrlOpener. They also cover the notice queue and teardown, where the
 * fake outlives the shell until its disposal is released.
 */
#include "shell/circular_progress_indicator.h"
#include "shell/desktop_toolbar.h"
#include "shell/error_view.h"
#include "shell/filled_button.h"
#include "shell/icon_button.h"
#include "shell/linear_progress_indicator.h"
#include "shell/material_icons.h"
#include "shell/notice_bar.h"
#include "shell/windows_erp_shell.h"
#include "shell/windows_erp_shell_state.h"
#include "support/fake_web_view.h"
#include "support/recording_url_opener.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QRawFont>
#include <QStackedWidget>
#include <QTest>

using namespace kelvra;
using Op = FakeWebView::Op;

namespace {

// Handed to the browser exactly as given, query string included, which
// openInBrowserHandsOverTheStartAddress checks as text.
const QUrl startAddress(QStringLiteral("https://erp.kelvra.example/?client=kelvra-app-v4.2"));

// ARGB values; the spinner colour is expected to be primary. Fields not set keep their defaults.
ColorScheme handMadeScheme()
{
    ColorScheme scheme;
    scheme.primary = 0xFF005AC1;
    scheme.onPrimary = 0xFFFFFFFF;
    scheme.onSurface = 0xFF1A1C1E;
    scheme.inverseSurface = 0xFF2F3033;
    scheme.inverseOnSurface = 0xFFF1F0F4;
    scheme.error = 0xFFBA1A1A;
    return scheme;
}

// A shell screen in a 1280 x 820 window whose web view is set up by the test before the first show.
struct ShellFixture {
    // prepare runs on the fake while the fixture still owns it, before the shell exists. The shell
    // then takes ownership.
    explicit ShellFixture(const std::function<void(FakeWebView &)> &prepare = {})
    {
        auto owned = std::make_unique<FakeWebView>();
        view = owned.get();
        if (prepare)
            prepare(*owned);
        opener = std::make_shared<RecordingUrlOpener>();
        shell = std::make_unique<WindowsErpShell>(std::move(owned), opener, startAddress, handMadeScheme());
        shell->resize(1280, 820);
    }

    // A failed exposure check is recorded but only returns from this helper.
    void show()
    {
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
    }

    QWidget *shownBody() const { return shell->body()->currentWidget(); }
    // isVisibleTo asks about the spinner relative to the shell, so the answer holds whether or not
    // the shell is on screen.
    bool showsSpinner() const { return shell->spinner()->isVisibleTo(shell.get()); }
    bool showsErrorView() const { return shownBody() == shell->errorView(); }
    bool showsViewElement() const { return shownBody() == view->element(); }

    // Saves what the screen looks like when KELVRA_SNAPSHOT_DIR is set, for a human to look at.
    void snapshot(const QString &name) const
    {
        // With the variable unset nothing is written, so ordinary runs leave no files behind.
        const QString folder = qEnvironmentVariable("KELVRA_SNAPSHOT_DIR");
        if (!folder.isEmpty())
            shell->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }

    // A guarded pointer, because the shell owns the fake and may delete it. The destruction tests
    // wait for it to become null.
    QPointer<FakeWebView> view;
    std::shared_ptr<RecordingUrlOpener> opener;
    std::unique_ptr<WindowsErpShell> shell;
};

} // namespace

class TestWindowsErpShell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstDrawingShowsToolbarProgressAndSpinner();
    void readyShowsTheViewUnderTheProgressBarUntilNavigationCompletes();
    void failedStartShowsTheErrorView();
    void retryReplacesOrRefreshesTheErrorView_data();
    void retryReplacesOrRefreshesTheErrorView();
    void retryPressedDuringARunIsIgnored();
    void errorViewIsACentredBlockThatWraps();
    void toolbarLooksAsSpecified();
    void iconGlyphsComeFromTheEmbeddedFont();
    void backAndRefreshBeforeTheViewIsReadyShowNothing_data();
    void backAndRefreshBeforeTheViewIsReadyShowNothing();
    void backAndRefreshReachTheReadyView();
    void openInBrowserHandsOverTheStartAddress_data();
    void openInBrowserHandsOverTheStartAddress();
    void noticesShowOneAtATimeAtTheBottomEdge();
    void aLongNoticeWrapsInsteadOfHidingItsEnd();
    void destructionHandsTheViewBackAndWaitsForDisposal();
    void destructionDuringTheFirstRunShowsNothing();
};

void TestWindowsErpShell::firstDrawingShowsToolbarProgressAndSpinner()
{
    // Hanging initialise keeps the run in its first step, so the starting screen stays up.
    ShellFixture f([](FakeWebView &view) { view.hang(Op::Initialize); });
    f.show();

    QCOMPARE(f.view->callCount(Op::Initialize), 1);
    QCOMPARE(f.shell->toolbar()->geometry(), QRect(0, 0, 1280, DesktopToolbar::barHeight));
    QVERIFY(f.shell->progressBar()->isVisible());
    // The progress bar spans the full width, 4 pixels tall, starting at y 54.
    QCOMPARE(f.shell->progressBar()->geometry(), QRect(0, 54, 1280, 4));
    QVERIFY(f.shell->progressBar()->isAnimating());
    QVERIFY(f.showsSpinner());
    QVERIFY(f.shell->spinner()->isAnimating());
    QCOMPARE(f.shell->spinner()->color(), QColor::fromRgba(handMadeScheme().primary));
    // The spinner sits in the middle of the body.
    const QRect body = f.shell->body()->geometry();
    const QPoint spinnerCentre = f.shell->spinner()->mapTo(f.shell.get(), f.shell->spinner()->rect().center());
    // Within one pixel, to allow for rounding when a size is odd.
    QVERIFY(qAbs(spinnerCentre.x() - body.center().x()) <= 1);
    QVERIFY(qAbs(spinnerCentre.y() - body.center().y()) <= 1);
    f.snapshot(QStringLiteral("starting"));

    // Showing the screen again does not start a second run.
    f.shell->hide();
    f.shell->show();
    // Hiding and showing again must not start a second initialise.
    QCOMPARE(f.view->callCount(Op::Initialize), 1);
}

void TestWindowsErpShell::readyShowsTheViewUnderTheProgressBarUntilNavigationCompletes()
{
    // With nothing prepared the run completes, so the view element is shown.
    ShellFixture f;
    f.show();

    QVERIFY(f.showsViewElement());
    QVERIFY(!f.showsSpinner());
    QVERIFY(f.shell->progressBar()->isVisible());
    const QRect withBar = f.shell->body()->geometry();
    // With the bar shown the body runs from y 58, which is 54 plus the bar's 4 pixels, to the last
    // row, 819.
    QCOMPARE(withBar.top(), 58);
    QCOMPARE(withBar.bottom(), 819);
    f.snapshot(QStringLiteral("ready-loading"));

    f.view->reportState(LoadingState::NavigationCompleted);
    QTRY_VERIFY(!f.shell->progressBar()->isVisible());
    // Once the bar hides, the body grows upward by exactly those 4 pixels.
    QTRY_COMPARE(f.shell->body()->geometry().height(), withBar.height() + 4);
    QCOMPARE(f.shell->body()->geometry().top(), 54);
    QVERIFY(!f.shell->progressBar()->isAnimating());

    // A later navigation inside the page brings the bar back.
    f.view->reportState(LoadingState::Loading);
    // A new Loading state puts the bar back and shrinks the body to the same rectangle as before.
    QTRY_COMPARE(f.shell->body()->geometry(), withBar);
    QVERIFY(f.shell->progressBar()->isVisible());
    QVERIFY(f.showsViewElement());
}

void TestWindowsErpShell::failedStartShowsTheErrorView()
{
    const QString text = QStringLiteral("The WebView2 runtime could not be found on this computer.");
    ShellFixture f([&text](FakeWebView &view) { view.fail(Op::Initialize, text); });
    f.show();

    QVERIFY(f.showsErrorView());
    ErrorView *errorView = f.shell->errorView();
    QCOMPARE(errorView->heading()->text(), QStringLiteral("Unable to load Kelvra ERP"));
    // The failure text is shown verbatim.
    QCOMPARE(errorView->messageLabel()->text(), text);
    QVERIFY(errorView->retryButton()->isEnabled());
    QCOMPARE(errorView->retryButton()->text(), QStringLiteral("Retry"));
    QVERIFY(!f.shell->progressBar()->isVisible());
    QVERIFY(!f.showsSpinner());
    f.snapshot(QStringLiteral("failed"));
}

// The first run fails at initialise or at load. An empty retryFailure means the retry succeeds.
void TestWindowsErpShell::retryReplacesOrRefreshesTheErrorView_data()
{
    QTest::addColumn<Op>("firstFailure");
    QTest::addColumn<QString>("retryFailure");
    QTest::newRow("initialise, retry succeeds") << Op::Initialize << QString();
    QTest::newRow("load, retry succeeds") << Op::Load << QString();
    QTest::newRow("initialise, retry fails") << Op::Initialize << QStringLiteral("Still no runtime.");
    QTest::newRow("load, retry fails") << Op::Load << QStringLiteral("Still no runtime.");
}

void TestWindowsErpShell::retryReplacesOrRefreshesTheErrorView()
{
    QFETCH(Op, firstFailure);
    QFETCH(QString, retryFailure);
    ShellFixture f([firstFailure](FakeWebView &view) { view.fail(firstFailure, QStringLiteral("first")); });
    f.show();
    QVERIFY(f.showsErrorView());

    // The fake is set up again before Retry is pressed, so the retry run sees the new outcome.
    if (retryFailure.isEmpty())
        f.view->succeed(firstFailure);
    else
        f.view->fail(firstFailure, retryFailure);
    QTest::mouseClick(f.shell->errorView()->retryButton(), Qt::LeftButton);

    if (retryFailure.isEmpty()) {
        QVERIFY(f.showsViewElement());
        QVERIFY(f.view->element()->isVisible());
    } else {
        QVERIFY(f.showsErrorView());
        QCOMPARE(f.shell->errorView()->messageLabel()->text(), retryFailure);
    }
    // Neither outcome brings up the spinner on the way.
    QVERIFY(!f.showsSpinner());
}

void TestWindowsErpShell::retryPressedDuringARunIsIgnored()
{
    ShellFixture f([](FakeWebView &view) { view.fail(Op::Initialize, QStringLiteral("first")); });
    f.show();
    // After the first failure, initialise now hangs, so the retry stays in progress during the
    // extra clicks.
    f.view->hang(Op::Initialize);

    FilledButton *retry = f.shell->errorView()->retryButton();
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);
    QTest::mouseClick(retry, Qt::LeftButton);

    // One initialise from the first run and one from the retry. The two later clicks started
    // nothing.
    QCOMPARE(f.view->callCount(Op::Initialize), 2);
    // The earlier error stays, with no spinner and no progress bar, while the retry runs.
    QVERIFY(f.showsErrorView());
    QCOMPARE(f.shell->errorView()->messageLabel()->text(), QStringLiteral("first"));
    QVERIFY(!f.shell->progressBar()->isVisible());

    f.view->release(Op::Initialize);
    QTRY_VERIFY(f.showsViewElement());
    // Once released, the retry finishes and loads exactly once.
    QCOMPARE(f.view->callCount(Op::Load), 1);
}

void TestWindowsErpShell::errorViewIsACentredBlockThatWraps()
{
    const QString longText = QStringLiteral("The native view could not be created because the runtime reported "
                                            "an unexpected condition while starting its browser process; "
                                            "check the installation and try again.");
    ShellFixture f([&longText](FakeWebView &view) { view.fail(Op::Initialize, longText); });
    f.show();

    ErrorView *errorView = f.shell->errorView();
    const QRect block = errorView->block()->geometry();
    // The block never grows past maxBlockWidth, and it stays centred within a pixel each way.
    QVERIFY2(block.width() <= ErrorView::maxBlockWidth, qPrintable(QString::number(block.width())));
    QVERIFY(qAbs(block.center().x() - errorView->rect().center().x()) <= 1);
    QVERIFY(qAbs(block.center().y() - errorView->rect().center().y()) <= 1);
    // Only as tall as its content: far shorter than the body.
    QVERIFY(block.height() < errorView->height() / 2);
    QLabel *message = errorView->messageLabel();
    QVERIFY(message->wordWrap());
    // Taller than two lines of text, so the long message wrapped rather than being cut off.
    QVERIFY(message->height() > 2 * message->fontMetrics().height());
    // The message is drawn at 0.54 opacity of its text colour.
    QCOMPARE(message->palette().color(QPalette::WindowText).alphaF(), 0.54f);
    QVERIFY(message->alignment() & Qt::AlignHCenter);
    QCOMPARE(errorView->icon()->font().pixelSize(), ErrorView::iconSize);
    QCOMPARE(errorView->heading()->font().pixelSize(), 22);
    QCOMPARE(errorView->heading()->font().weight(), QFont::ExtraBold);
    f.snapshot(QStringLiteral("failed-long-text"));
}

void TestWindowsErpShell::toolbarLooksAsSpecified()
{
    ShellFixture f;
    f.show();
    DesktopToolbar *toolbar = f.shell->toolbar();

    // Samples the grabbed toolbar 2 pixels below its top edge, half way across, against a fixed
    // colour.
    QCOMPARE(toolbar->grab().toImage().pixelColor(toolbar->width() / 2, 2), QColor::fromRgba(0xFF071426));
    QCOMPARE(toolbar->logo()->height(), DesktopToolbar::logoHeight);
    QVERIFY(!toolbar->logo()->pixmap().isNull());
    // The pixmap's device-independent height, not its pixel height, so the check holds at any
    // scale factor.
    QCOMPARE(toolbar->logo()->pixmap().deviceIndependentSize().height(), qreal(DesktopToolbar::logoHeight));
    QCOMPARE(toolbar->title()->text(), QStringLiteral("Kelvra ERP"));
    QCOMPARE(toolbar->title()->font().pixelSize(), 18);
    QCOMPARE(toolbar->title()->font().weight(), QFont::ExtraBold);
    QCOMPARE(toolbar->title()->palette().color(QPalette::WindowText), QColor(Qt::white));
    QVERIFY(toolbar->logo()->geometry().right() < toolbar->title()->geometry().left());

    // The three buttons are checked in left-to-right order, each with its tooltip, its icon glyph
    // and an enabled state, even before the view is ready.
    const QList<IconButton *> buttons{toolbar->backButton(), toolbar->refreshButton(), toolbar->openInBrowserButton()};
    const QStringList tips{QStringLiteral("Back"), QStringLiteral("Refresh"), QStringLiteral("Open in browser")};
    const QList<char16_t> glyphs{MaterialIcon::ArrowBack, MaterialIcon::Refresh, MaterialIcon::OpenInBrowser};
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(buttons[i]->toolTip(), tips[i]);
        QCOMPARE(buttons[i]->glyph(), glyphs[i]);
        QVERIFY(buttons[i]->isEnabled());
        if (i > 0)
            QVERIFY(buttons[i - 1]->geometry().right() < buttons[i]->geometry().left());
    }
    // Pushed to the right end.
    QVERIFY(toolbar->width() - toolbar->openInBrowserButton()->geometry().right() < 16);
}

void TestWindowsErpShell::iconGlyphsComeFromTheEmbeddedFont()
{
    const QFont font = materialIconFont(24);
    // Drawn from the embedded copy, not from whatever the system may have installed.
    QVERIFY(QFile::exists(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf")));
    // Application font ids count from 0, so the embedded font must be the first one the
    // application registered.
    QVERIFY(QFontDatabase::applicationFontFamilies(0).contains(font.family()));
    const QRawFont raw = QRawFont::fromFont(font);
    QVERIFY(raw.isValid());
    QVERIFY2(raw.familyName().contains(QStringLiteral("Material"), Qt::CaseInsensitive), qPrintable(raw.familyName()));
    // Every glyph the shell uses must be in the font. A failure prints the missing code point in
    // hex.
    for (char16_t glyph : {MaterialIcon::ArrowBack, MaterialIcon::Refresh, MaterialIcon::OpenInBrowser,
                           MaterialIcon::ErrorOutline})
        QVERIFY2(raw.supportsCharacter(QChar(glyph)), qPrintable(QString::number(glyph, 16)));
}

void TestWindowsErpShell::backAndRefreshBeforeTheViewIsReadyShowNothing_data()
{
    QTest::addColumn<bool>("failedStart");
    QTest::newRow("spinner") << false;
    QTest::newRow("error view") << true;
}

void TestWindowsErpShell::backAndRefreshBeforeTheViewIsReadyShowNothing()
{
    QFETCH(bool, failedStart);
    // One row hangs on the spinner and the other fails to the error view. Neither has a ready view
    // for the buttons to act on.
    ShellFixture f([failedStart](FakeWebView &view) {
        if (failedStart)
            view.fail(Op::Initialize, QStringLiteral("no runtime"));
        else
            view.hang(Op::Initialize);
    });
    f.show();
    QWidget *bodyBefore = f.shownBody();
    int changes = 0;
    connect(f.shell->state(), &WindowsErpShellState::changed, this, [&changes] { ++changes; });

    QTest::mouseClick(f.shell->toolbar()->backButton(), Qt::LeftButton);
    QTest::mouseClick(f.shell->toolbar()->refreshButton(), Qt::LeftButton);
    // Flushes queued work so that any delayed effect of the clicks would show up before the
    // checks.
    QCoreApplication::processEvents();

    // No state change, no page switch, no notice and no view call: the clicks were simply dropped.
    QCOMPARE(changes, 0);
    QCOMPARE(f.shownBody(), bodyBefore);
    QVERIFY(!f.shell->noticeBar()->isShowing());
    QCOMPARE(f.view->callCount(Op::GoBack), 0);
    QCOMPARE(f.view->callCount(Op::Reload), 0);
}

void TestWindowsErpShell::backAndRefreshReachTheReadyView()
{
    ShellFixture f;
    f.show();
    QTest::mouseClick(f.shell->toolbar()->backButton(), Qt::LeftButton);
    // With the view ready, each button's action is the last operation the fake recorded.
    QCOMPARE(f.view->calls().last(), Op::GoBack);
    QTest::mouseClick(f.shell->toolbar()->refreshButton(), Qt::LeftButton);
    QCOMPARE(f.view->calls().last(), Op::Reload);
}

void TestWindowsErpShell::openInBrowserHandsOverTheStartAddress_data()
{
    QTest::addColumn<QString>("openerFailure");
    QTest::addColumn<bool>("openerAnswer");
    // Accepted, refused and a failing opener all lead to the same visible result: a single open of
    // the start address, and no notice.
    QTest::newRow("accepted") << QString() << true;
    QTest::newRow("refused") << QString() << false;
    QTest::newRow("opener fails") << QStringLiteral("No default browser") << true;
}

void TestWindowsErpShell::openInBrowserHandsOverTheStartAddress()
{
    QFETCH(QString, openerFailure);
    QFETCH(bool, openerAnswer);
    ShellFixture f;
    f.opener->failureText = openerFailure;
    f.opener->answer = openerAnswer;
    f.show();
    f.view->postMessage(QJsonValue(), startAddress); // the page plays no part
    int changes = 0;
    connect(f.shell->state(), &WindowsErpShellState::changed, this, [&changes] { ++changes; });

    QTest::mouseClick(f.shell->toolbar()->openInBrowserButton(), Qt::LeftButton);
    QCoreApplication::processEvents();

    QCOMPARE(f.opener->opened, QList<QUrl>{startAddress});
    QCOMPARE(f.opener->opened.first().toString(), QStringLiteral("https://erp.kelvra.example/?client=kelvra-app-v4.2"));
    // Opening in the browser changes no shell state and leaves the view in place.
    QCOMPARE(changes, 0);
    QVERIFY(f.showsViewElement());
    QVERIFY(!f.shell->noticeBar()->isShowing());
}

void TestWindowsErpShell::noticesShowOneAtATimeAtTheBottomEdge()
{
    ShellFixture f;
    f.show();
    NoticeBar *notices = f.shell->noticeBar();
    // 200 ms per notice keeps the queue test short.
    notices->setDisplayTime(std::chrono::milliseconds(200));
    QStringList shown;
    connect(notices, &NoticeBar::noticeShown, this, [&shown](const QString &text) { shown.append(text); });

    f.shell->state()->showNotice(QStringLiteral("Downloaded to C:\\Users\\ana\\Downloads\\a.pdf"));
    f.shell->state()->showNotice(QStringLiteral("Action failed: disk full"));
    // An empty text still takes its own turn in the queue.
    f.shell->state()->showNotice(QString());

    QCOMPARE(notices->currentText(), QStringLiteral("Downloaded to C:\\Users\\ana\\Downloads\\a.pdf"));
    // One notice showing and two waiting: a new notice never replaces the current one.
    QCOMPARE(notices->waitingCount(), 2);
    QVERIFY(notices->isVisible());
    // Over the body, at the bottom edge, in front of the view element.
    const QRect bar = notices->geometry();
    QVERIFY(f.shell->body()->geometry().contains(bar));
    QVERIFY(f.shell->height() - bar.bottom() <= 24);
    // A later sibling paints on top, so the notice bar must come after the body in the shell's
    // child order.
    QVERIFY(f.shell->children().indexOf(notices) > f.shell->children().indexOf(f.shell->body()));
    f.snapshot(QStringLiteral("notice"));

    // Each notice moves on only after its display time.
    QTRY_COMPARE(notices->currentText(), QStringLiteral("Action failed: disk full"));
    QCOMPARE(notices->waitingCount(), 1);
    QTRY_COMPARE(shown.size(), 3);
    QVERIFY(notices->isShowing()); // an empty text is still a notice of its own
    // After the last notice expires the bar hides itself.
    QTRY_VERIFY(!notices->isShowing());
    QVERIFY(!notices->isVisible());
    QCOMPARE(shown, (QStringList{QStringLiteral("Downloaded to C:\\Users\\ana\\Downloads\\a.pdf"),
                                 QStringLiteral("Action failed: disk full"), QString()}));
}

void TestWindowsErpShell::aLongNoticeWrapsInsteadOfHidingItsEnd()
{
    ShellFixture f;
    f.show();
    NoticeBar *notices = f.shell->noticeBar();
    const QString shortText = QStringLiteral("Downloaded to /home/ana/Downloads/a.pdf");
    // A deep path has no blank to wrap at: it must still be shown whole.
    const QString longText = QStringLiteral("Downloaded to /home/ana/Downloads/") + QString(240, QLatin1Char('x'))
                             + QStringLiteral(".pdf");

    // A 1 ms display time lets the short notice give way quickly once its one-line size has been
    // measured.
    notices->setDisplayTime(std::chrono::milliseconds(1));
    f.shell->state()->showNotice(shortText);
    const QRect oneLine = notices->geometry();
    // The long notice then stays up for a minute while its size is checked.
    notices->setDisplayTime(std::chrono::milliseconds(60000));
    f.shell->state()->showNotice(longText);
    QTRY_COMPARE(notices->currentText(), longText);

    const QRect wrapped = notices->geometry();
    // At least about two lines tall, with 16 pixels of slack for padding, while staying inside the
    // body and at most 672 pixels wide.
    QVERIFY2(wrapped.height() >= 2 * oneLine.height() - 16, qPrintable(QStringLiteral("height %1").arg(wrapped.height())));
    QVERIFY(f.shell->body()->geometry().contains(wrapped));
    QVERIFY(wrapped.width() <= 672);
}

void TestWindowsErpShell::destructionHandsTheViewBackAndWaitsForDisposal()
{
    // Disposal hangs, so the test can see what survives the shell while disposal is still pending.
    ShellFixture f([](FakeWebView &view) { view.hang(Op::Dispose); });
    f.show();
    QVERIFY(f.showsViewElement());
    QPointer<QWidget> element = f.view->element();

    f.shell.reset();

    // The element outlives the shell but is hidden, and disposal has been asked for exactly once.
    QVERIFY(element);
    QVERIFY(!element->isVisible());
    QCOMPARE(f.view->callCount(Op::Dispose), 1);
    // Flushing deferred deletes shows the fake is not deleted until its disposal finishes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.view);

    f.view->release(Op::Dispose);
    // Releasing disposal lets the fake go, and the element goes with it.
    QTRY_VERIFY(!f.view);
    QVERIFY(!element);
}

void TestWindowsErpShell::destructionDuringTheFirstRunShowsNothing()
{
    ShellFixture f([](FakeWebView &view) { view.hang(Op::Initialize); });
    f.show();

    f.shell.reset();
    // The first run ends with a failure after the shell is already gone.
    f.view->release(Op::Initialize, QStringLiteral("late failure"));

    // The run ended without touching the gone screen, and disposal went ahead after it.
    QTRY_VERIFY(!f.view);
}

// QTEST_MAIN builds a QApplication here because the test uses widgets.
QTEST_MAIN(TestWindowsErpShell)
#include "test_windows_erp_shell.moc"
