/*
 * Tests confirmExternalOpen, which lays a ConfirmationOverlay over a screen widget and resolves to
 * true or false. Each test builds a fresh Screen with its field focused. It then starts a
 * confirmation through PendingAnswer, finds the visible overlay among the screen's direct
 * children, and drives it with mouse and keys. The checks cover the texts, the answer, focus
 * moving back to the field, stacking of several overlays, input blocking and resizing. Answers
 * arrive asynchronously, so the checks poll with QTRY_ macros while PendingAnswer holds the result
 * in shared storage.
 */
#include "shell/confirmation_overlay.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace kelvra;

namespace {

// The body is the title, or "This link" or "This report" when the title is empty, followed by this
// sentence. The sentence carries its own leading space.
const QString fixedSentence =
    QStringLiteral(" will open in a browser. Kelvra ERP will remain available in the background.");

// Fields not set here keep the ColorScheme defaults.
ColorScheme testColors()
{
    ColorScheme colors;
    colors.primary = qRgb(0x41, 0x5f, 0x91);
    colors.onPrimary = qRgb(0xff, 0xff, 0xff);
    colors.secondary = qRgb(0x56, 0x5f, 0x71);
    colors.surface = qRgb(0xf9, 0xf9, 0xff);
    colors.onSurface = qRgb(0x19, 0x1c, 0x20);
    colors.onSurfaceVariant = qRgb(0x44, 0x47, 0x4e);
    colors.scrim = qRgb(0, 0, 0);
    return colors;
}

// A stand-in for the shell screen: a field and a button that must stay out of reach while a
// dialog is open.
struct Screen {
    // Declared before the two pointers so it exists when their initialisers parent the children to
    // it. Deleting it deletes them, and any overlay too.
    QWidget widget;
    QLineEdit *field = new QLineEdit(&widget);
    QPushButton *button = new QPushButton(QStringLiteral("Refresh"), &widget);

    Screen()
    {
        // The button sits near the bottom edge, centre about (69, 564), so a click there lands
        // outside the centred dialog.
        widget.resize(900, 600);
        field->setGeometry(10, 10, 200, 30);
        button->setGeometry(10, 550, 120, 30);
    }
};

// Starts a confirmation and keeps its answer once it arrives.
struct PendingAnswer {
    // Shared with the keep coroutine so the answer has somewhere to land however long the dialog
    // stays open.
    std::shared_ptr<std::optional<bool>> value = std::make_shared<std::optional<bool>>();

    // Awaits the confirmation and stores its answer. Its own Task is not awaited; tests read the
    // answer through the shared optional instead.
    static QCoro::Task<> keep(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
    {
        *into = co_await std::move(task);
    }

    // Starts the confirmation at once. Tests look for the overlay immediately afterwards, so it
    // must be in place before this returns.
    PendingAnswer(QWidget *screen, bool isReport, const QString &title)
    {
        keep(confirmExternalOpen(screen, testColors(), isReport, title), value);
    }
    bool arrived() const { return value->has_value(); }
};

// Scans only direct children, in child order, and keeps the last visible overlay. With stacked
// dialogs that is the newest one.
ConfirmationOverlay *topOverlay(QWidget *screen)
{
    ConfirmationOverlay *top = nullptr;
    for (QObject *child : screen->children()) {
        if (auto *overlay = qobject_cast<ConfirmationOverlay *>(child); overlay && overlay->isVisible())
            top = overlay;
    }
    return top;
}

// Sends the key to whatever holds focus, so tests follow real focus movement. A failed QVERIFY
// here is recorded but only returns from this helper.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

} // namespace

class ConfirmationOverlayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void showsTexts_data();
    void showsTexts();
    void closes_data();
    void closes();
    void answersFalseWhenScreenDies();
    void stackedDialogsAnswerOwnCalls_data();
    void stackedDialogsAnswerOwnCalls();
    void scrimTakesAllInput();
    void followsScreenSize();

private:
    // Created in init and reset in cleanup; answersFalseWhenScreenDies also resets it partway
    // through a test.
    std::unique_ptr<Screen> screen_;
};

void ConfirmationOverlayTest::init()
{
    screen_ = std::make_unique<Screen>();
    screen_->widget.show();
    // The window must be exposed and active before focus and key clicks reach widgets.
    QVERIFY(QTest::qWaitForWindowExposed(&screen_->widget));
    screen_->widget.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&screen_->widget));
    // Tests later check that focus comes back to this field once every dialog is gone.
    screen_->field->setFocus();
}

void ConfirmationOverlayTest::cleanup()
{
    screen_.reset();
}

void ConfirmationOverlayTest::showsTexts_data()
{
    QTest::addColumn<bool>("isReport");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("body");

    // Rows cover each kind with and without a title. A title equal to the app name is used like
    // any other, and markup and surrounding spaces are kept as typed.
    QTest::newRow("link with title") << false << "Quarterly orders" << "Open link in browser?"
                                     << "Quarterly orders" + fixedSentence;
    QTest::newRow("link without title") << false << "" << "Open link in browser?" << "This link" + fixedSentence;
    QTest::newRow("report with title") << true << "Invoice 42" << "Open report in browser?"
                                       << "Invoice 42" + fixedSentence;
    QTest::newRow("report without title") << true << "" << "Open report in browser?"
                                          << "This report" + fixedSentence;
    QTest::newRow("link named after the app") << false << "Kelvra ERP" << "Open link in browser?"
                                              << "Kelvra ERP will open in a browser. Kelvra ERP will remain "
                                                 "available in the background.";
    QTest::newRow("title used unchanged") << true << " <b>Q3</b> " << "Open report in browser?"
                                          << " <b>Q3</b> " + fixedSentence;
}

void ConfirmationOverlayTest::showsTexts()
{
    QFETCH(bool, isReport);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QString, body);

    PendingAnswer answer(&screen_->widget, isReport, title);
    ConfirmationOverlay *overlay = topOverlay(&screen_->widget);
    QVERIFY(overlay);
    QCOMPARE(overlay->heading()->text(), heading);
    QCOMPARE(overlay->body()->text(), body);
    // Plain text format keeps a title such as " <b>Q3</b> " from being rendered as HTML.
    QCOMPARE(overlay->body()->textFormat(), Qt::PlainText);
    QCOMPARE(overlay->cancelButton()->text(), QStringLiteral("Cancel"));
    QCOMPARE(overlay->openButton()->text(), QStringLiteral("Open browser"));
    // Text button first, filled one last, both inside the visible dialog.
    QVERIFY(overlay->cancelButton()->geometry().right() < overlay->openButton()->geometry().left());
    QVERIFY(overlay->rect().contains(overlay->dialog()->geometry()));
    // Nothing answers while the dialog merely sits open.
    QVERIFY(!answer.arrived());
}

void ConfirmationOverlayTest::closes_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("expected");

    // Each action is a space-separated list of steps that closes() replays. Cancel holds focus
    // first, so Enter and Space press it. Tab moves to Open browser, and a second Tab wraps back
    // to Cancel.
    QTest::newRow("click Cancel") << "click cancel" << false;
    QTest::newRow("click Open browser") << "click open" << true;
    QTest::newRow("click on the scrim") << "click scrim" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("Escape after Tab") << "tab escape" << false;
    QTest::newRow("Enter presses Cancel, focused first") << "enter" << false;
    QTest::newRow("Space presses Cancel") << "space" << false;
    QTest::newRow("Tab then Enter presses Open browser") << "tab enter" << true;
    QTest::newRow("Tab then Space presses Open browser") << "tab space" << true;
    QTest::newRow("Shift+Tab reaches Open browser") << "backtab return" << true;
    QTest::newRow("Tab twice comes back to Cancel") << "tab tab enter" << false;
}

void ConfirmationOverlayTest::closes()
{
    QFETCH(QString, action);
    QFETCH(bool, expected);

    PendingAnswer answer(&screen_->widget, false, QStringLiteral("Orders"));
    ConfirmationOverlay *overlay = topOverlay(&screen_->widget);
    QVERIFY(overlay);
    // Lets the test see the overlay deleted after it answers.
    const QPointer<ConfirmationOverlay> guard(overlay);
    // Cancel takes focus as soon as the dialog opens.
    QCOMPARE(QApplication::focusWidget(), overlay->cancelButton());

    for (const QString &step : action.split(u' ')) {
        if (step == QLatin1String("click")) {
            // "click" is only a reading aid in the action text, and the next step names the
            // target.
            continue;
        } else if (step == QLatin1String("cancel")) {
            QTest::mouseClick(overlay->cancelButton(), Qt::LeftButton);
        } else if (step == QLatin1String("open")) {
            QTest::mouseClick(overlay->openButton(), Qt::LeftButton);
        } else if (step == QLatin1String("scrim")) {
            // Five pixels from the left edge at mid height is on the scrim, outside the dialog.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, overlay->height() / 2));
        } else if (step == QLatin1String("escape")) {
            pressKey(Qt::Key_Escape);
        } else if (step == QLatin1String("enter")) {
            pressKey(Qt::Key_Enter);
        } else if (step == QLatin1String("return")) {
            pressKey(Qt::Key_Return);
        } else if (step == QLatin1String("space")) {
            pressKey(Qt::Key_Space);
        } else if (step == QLatin1String("tab")) {
            pressKey(Qt::Key_Tab);
            // Tab must keep focus between the two buttons and never reach the screen behind.
            QVERIFY(QApplication::focusWidget() == overlay->cancelButton()
                    || QApplication::focusWidget() == overlay->openButton());
        } else if (step == QLatin1String("backtab")) {
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
            // Shift+Tab from Cancel wraps round to Open browser.
            QCOMPARE(QApplication::focusWidget(), overlay->openButton());
        } else {
            // A misspelt step fails the row instead of silently doing nothing.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    QTRY_VERIFY(answer.arrived());
    QCOMPARE(answer.value->value(), expected);
    // The overlay deletes itself after answering, and focus goes back to the field that had it.
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(QApplication::focusWidget(), screen_->field);
}

void ConfirmationOverlayTest::answersFalseWhenScreenDies()
{
    PendingAnswer answer(&screen_->widget, true, QString());
    QVERIFY(topOverlay(&screen_->widget));
    // Deleting the screen takes its overlay child with it, and the pending call must still
    // resolve, to false.
    screen_.reset();
    QTRY_VERIFY(answer.arrived());
    QCOMPARE(answer.value->value(), false);
}

void ConfirmationOverlayTest::stackedDialogsAnswerOwnCalls_data()
{
    QTest::addColumn<bool>("topFirst");
    QTest::newRow("newest answered first") << true;
    QTest::newRow("oldest answered first") << false;
}

void ConfirmationOverlayTest::stackedDialogsAnswerOwnCalls()
{
    QFETCH(bool, topFirst);

    PendingAnswer first(&screen_->widget, false, QStringLiteral("First"));
    ConfirmationOverlay *lower = topOverlay(&screen_->widget);
    PendingAnswer second(&screen_->widget, true, QStringLiteral("Second"));
    ConfirmationOverlay *upper = topOverlay(&screen_->widget);
    QVERIFY(lower && upper && lower != upper);
    // The upper overlay shows the second call's title, proving the two dialogs do not share text.
    QCOMPARE(upper->body()->text(), "Second" + fixedSentence);

    // The newest lies on top: what is under the centre belongs to it, and it has the focus.
    const QPoint centre = screen_->widget.rect().center();
    // childAt at the centre must find the upper overlay or one of its children, not anything from
    // the lower one.
    QWidget *hit = screen_->widget.childAt(centre);
    QVERIFY(hit == upper || upper->isAncestorOf(hit));
    QCOMPARE(QApplication::focusWidget(), upper->cancelButton());

    if (topFirst) {
        QTest::mouseClick(upper->openButton(), Qt::LeftButton);
        QTRY_VERIFY(second.arrived());
        QCOMPARE(second.value->value(), true);
        // Answering one dialog must never resolve another call.
        QVERIFY(!first.arrived());
        // The dialog below takes the focus back, so the keyboard keeps working.
        QCOMPARE(QApplication::focusWidget(), lower->cancelButton());
        pressKey(Qt::Key_Escape);
        QTRY_VERIFY(first.arrived());
        QCOMPARE(first.value->value(), false);
    } else {
        QTest::mouseClick(lower->openButton(), Qt::LeftButton);
        QTRY_VERIFY(first.arrived());
        QCOMPARE(first.value->value(), true);
        QVERIFY(!second.arrived());
        // Answering the lower dialog first leaves the upper one open and usable.
        QVERIFY(upper->isVisible());
        QTest::mouseClick(upper->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(second.arrived());
        QCOMPARE(second.value->value(), false);
    }
    // Focus returns to the field only after both dialogs have closed.
    QCOMPARE(QApplication::focusWidget(), screen_->field);
}

void ConfirmationOverlayTest::scrimTakesAllInput()
{
    // Counts clicks that reach the screen's own button, which must stay at zero.
    QSignalSpy refreshed(screen_->button, &QPushButton::clicked);
    PendingAnswer answer(&screen_->widget, false, QString());
    ConfirmationOverlay *overlay = topOverlay(&screen_->widget);
    QVERIFY(overlay);

    // Typing goes nowhere behind the dialog.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
    // The keys went to the dialog's focused button, so the field behind stays empty.
    QCOMPARE(screen_->field->text(), QString());

    // A click inside the dialog but beside its buttons keeps it open.
    QTest::mouseClick(overlay->dialog(), Qt::LeftButton, {}, QPoint(30, 30));
    QVERIFY(!answer.arrived());

    // A click where the screen's button lies lands on the scrim and only dismisses.
    const QPoint onButton = screen_->button->geometry().center();
    // The scrim, not the button under it, is the widget at that point.
    QCOMPARE(screen_->widget.childAt(onButton), overlay);
    QTest::mouseClick(overlay, Qt::LeftButton, {}, onButton);
    QTRY_VERIFY(answer.arrived());
    QCOMPARE(answer.value->value(), false);
    // Dismissing via the scrim must not pass the click through to the button.
    QCOMPARE(refreshed.size(), 0);
}

void ConfirmationOverlayTest::followsScreenSize()
{
    PendingAnswer answer(&screen_->widget, false, QString());
    ConfirmationOverlay *overlay = topOverlay(&screen_->widget);
    QVERIFY(overlay);
    // The overlay covers the whole screen from the start.
    QCOMPARE(overlay->geometry(), screen_->widget.rect());

    screen_->widget.resize(1200, 800);
    // QTRY_ because the overlay follows the screen's resize through event handling, not at once.
    QTRY_COMPARE(overlay->geometry(), screen_->widget.rect());
    QCOMPARE(overlay->dialog()->geometry().center().x(), overlay->rect().center().x());
    // The dialog stays horizontally centred and no wider than 560 pixels on a wide screen.
    QVERIFY(overlay->dialog()->width() <= 560);

    screen_->widget.resize(320, 400);
    QTRY_COMPARE(overlay->geometry(), screen_->widget.rect());
    // On a 320-pixel screen the dialog still keeps at least 280 pixels of width.
    QVERIFY(overlay->dialog()->width() >= 280);
}

QTEST_MAIN(ConfirmationOverlayTest)
#include "test_confirmation_overlay.moc"
