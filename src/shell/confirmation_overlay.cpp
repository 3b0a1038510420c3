/*
 * Builds the modal confirmation shown before something opens in the browser, and awaits the user's
 * answer as a coroutine. confirmExternalOpen creates an overlay as a child of the screen, takes
 * its future and calls open(). Open resizes the overlay to the screen, centres the dialog card,
 * raises it and focuses Cancel. Every way of closing goes through finish(), which resolves the
 * promise once, hides the overlay, hands focus on and schedules deletion. Stacked overlays find
 * each other among the screen's children so focus returns along the stack.
 */
#include "shell/confirmation_overlay.h"

#include <QApplication>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace kelvra {

namespace {

constexpr int dialogMargin = 24;
constexpr int minimumDialogWidth = 280;
constexpr int maximumDialogWidth = 560;
constexpr qreal dialogCornerRadius = 28.0;
constexpr qreal scrimOpacity = 0.32;
// Material 3 tints a raised surface with the primary colour (level 3: 11 %).
constexpr qreal surfaceTint = 0.11;

// Mixes two colours channel by channel; amount 0 gives base and 1 gives overlay, e.g. white base,
// blue overlay, 0.11 gives red 1 + (0 − 1) × 0.11 = 0.89.
QColor blend(QRgb base, QRgb overlay, qreal amount)
{
    const QColor a = QColor::fromRgb(base);
    const QColor b = QColor::fromRgb(overlay);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
                            a.greenF() + (b.greenF() - a.greenF()) * amount,
                            a.blueF() + (b.blueF() - a.blueF()) * amount);
}

// The alpha is written as an integer from 0 to 255, as QColor::alpha returns it.
QString cssColor(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor color = QColor::fromRgb(rgb);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// The dialog's surface: a rounded, tinted card that keeps clicks on it from reaching the scrim.
class DialogCard : public QWidget {
public:
    DialogCard(QColor fill, QWidget *parent) : QWidget(parent), fill_(fill) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), dialogCornerRadius, dialogCornerRadius);
    }
    // Accepting presses and releases here keeps them from reaching the overlay, whose press
    // handler would cancel the dialog.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    QColor fill_;
};

// Maps palette roles onto the scheme; onSurfaceVariant repeats WindowText and secondary repeats
// Highlight, so the body text matches the heading and the focus ring matches the filled button.
ColorScheme schemeFromPalette(const QPalette &palette)
{
    ColorScheme colors;
    colors.primary = palette.color(QPalette::Highlight).rgb();
    colors.onPrimary = palette.color(QPalette::HighlightedText).rgb();
    colors.surface = palette.color(QPalette::Window).rgb();
    colors.onSurface = palette.color(QPalette::WindowText).rgb();
    colors.onSurfaceVariant = palette.color(QPalette::WindowText).rgb();
    colors.secondary = palette.color(QPalette::Highlight).rgb();
    colors.scrim = palette.color(QPalette::Shadow).rgb();
    return colors;
}

} // namespace

ConfirmationOverlay::ConfirmationOverlay(QWidget *screen, const ColorScheme &colors, bool isReport,
                                         const QString &title)
    : QWidget(screen), colors_(colors)
{
    // The promise is started before its future is taken so the future reports a running
    // computation until finish() or the destructor adds a result.
    promise_.start();
    answer_ = promise_.future();

    setObjectName(QStringLiteral("confirmationOverlay"));
    // The overlay itself never holds focus; only the two buttons take it, which the focus hand-off
    // in finish() relies on.
    setFocusPolicy(Qt::NoFocus);
    // Mouse events the overlay does not accept still stop here instead of reaching the screen
    // behind the scrim.
    setAttribute(Qt::WA_NoMousePropagation);

    // The card is the surface colour moved 11 % toward primary, the raised-surface tint defined
    // above.
    dialog_ = new DialogCard(blend(colors.surface, colors.primary, surfaceTint), this);
    dialog_->setObjectName(QStringLiteral("confirmationDialog"));
    // The screen's own style sheet must not paint over the rounded card.
    dialog_->setStyleSheet(QStringLiteral("background: transparent;"));

    heading_ = new QLabel(headingText(isReport), dialog_);
    heading_->setObjectName(QStringLiteral("confirmationHeading"));
    body_ = new QLabel(bodyText(isReport, title), dialog_);
    body_->setObjectName(QStringLiteral("confirmationBody"));
    for (QLabel *label : {heading_, body_}) {
        // The title comes from the page: never let it be read as markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
    }
    heading_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 24px;")
                                .arg(cssColor(QColor::fromRgb(colors.onSurface))));
    body_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 14px;")
                             .arg(cssColor(QColor::fromRgb(colors.onSurfaceVariant))));

    cancelButton_ = new QPushButton(QStringLiteral("Cancel"), dialog_);
    cancelButton_->setObjectName(QStringLiteral("confirmationCancel"));
    openButton_ = new QPushButton(QStringLiteral("Open browser"), dialog_);
    openButton_->setObjectName(QStringLiteral("confirmationOpen"));
    // Both buttons show the same secondary-coloured border when focused, drawn in the 2 px border
    // that is otherwise transparent.
    const QString focusRing = cssColor(QColor::fromRgb(colors.secondary));
    cancelButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: 2px solid transparent;"
                       " border-radius: 20px; min-height: 36px; padding: 0 12px; font-size: 14px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border-color: %4; }")
            .arg(cssColor(QColor::fromRgb(colors.primary)), cssColor(withAlpha(colors.primary, 0.08)),
                 cssColor(withAlpha(colors.primary, 0.12)), focusRing));
    openButton_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid transparent;"
                       " border-radius: 20px; min-height: 36px; padding: 0 22px; font-size: 14px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:pressed { background: %4; }"
                       "QPushButton:focus { border-color: %5; }")
            .arg(cssColor(QColor::fromRgb(colors.onPrimary)), cssColor(QColor::fromRgb(colors.primary)),
                 cssColor(blend(colors.primary, colors.onPrimary, 0.08)),
                 cssColor(blend(colors.primary, colors.onPrimary, 0.12)), focusRing));
    for (QPushButton *button : {cancelButton_, openButton_}) {
        // Outside a QDialog, Enter presses a button only when it is an auto-default one.
        button->setAutoDefault(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
    }
    // With Cancel first in the tab order, Tab from Cancel goes to Open browser; focusNextPrevChild
    // below keeps focus cycling between just these two.
    setTabOrder(cancelButton_, openButton_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(openButton_);

    auto *column = new QVBoxLayout(dialog_);
    column->setContentsMargins(dialogMargin, dialogMargin, dialogMargin, dialogMargin);
    column->setSpacing(16);
    column->addWidget(heading_);
    column->addWidget(body_);
    column->addSpacing(8);
    column->addLayout(buttons);

    // The lambdas are tied to this overlay, so no click can reach finish() after it is destroyed.
    connect(cancelButton_, &QPushButton::clicked, this, [this] { finish(false); });
    connect(openButton_, &QPushButton::clicked, this, [this] { finish(true); });

    // A null screen leaves the overlay unparented and without geometry; confirmExternalOpen never
    // passes one.
    if (screen) {
        // Watching the screen lets eventFilter keep the scrim covering it as it resizes.
        screen->installEventFilter(this);
        setGeometry(screen->rect());
    }
    // Stays hidden until open(), which sets the focus to return to before showing.
    hide();
}

// An overlay deleted with its screen before any answer still completes its future with false, so
// an awaiting coroutine is not left waiting.
ConfirmationOverlay::~ConfirmationOverlay()
{
    if (!finished_) {
        promise_.addResult(false);
        promise_.finish();
    }
}

QString ConfirmationOverlay::headingText(bool isReport)
{
    return isReport ? QStringLiteral("Open report in browser?") : QStringLiteral("Open link in browser?");
}

// With an empty title the subject falls back, e.g. bodyText(true, "") starts "This report will
// open in a browser.".
QString ConfirmationOverlay::bodyText(bool isReport, const QString &title)
{
    const QString subject = !title.isEmpty() ? title
        : isReport                          ? QStringLiteral("This report")
                                            : QStringLiteral("This link");
    return subject + QStringLiteral(" will open in a browser. Kelvra ERP will remain available in the background.");
}

// Walks the screen's children from last to first, so the overlay created or raised most recently
// is found first; finished ones are skipped because they stay children until deleteLater runs.
ConfirmationOverlay *ConfirmationOverlay::topmostOtherOpenOverlay() const
{
    if (!parentWidget())
        return nullptr;
    const QObjectList siblings = parentWidget()->children();
    for (auto it = siblings.crbegin(); it != siblings.crend(); ++it) {
        auto *overlay = qobject_cast<ConfirmationOverlay *>(*it);
        if (overlay && overlay != this && !overlay->finished_ && overlay->isVisible())
            return overlay;
    }
    return nullptr;
}

void ConfirmationOverlay::open()
{
    // A dialog opened over another one returns the focus to where the first one found it.
    const ConfirmationOverlay *below = topmostOtherOpenOverlay();
    // Inheriting the lower overlay's saved focus means closing the whole stack ends back at the
    // widget that had focus before the first dialog.
    focusBefore_ = below ? below->focusBefore_ : QPointer<QWidget>(QApplication::focusWidget());
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // Placing the card before show() avoids a first frame with the card at its old position.
    placeDialog();
    show();
    // Raising puts this overlay above other overlays and siblings already on the screen.
    raise();
    focusDialog();
}

// True when the application's focus widget lies inside this overlay, i.e. on one of the buttons.
bool ConfirmationOverlay::hasFocusInside() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void ConfirmationOverlay::focusDialog()
{
    // Cancel gets the focus, so pressing Enter straight away declines.
    cancelButton_->setFocus(Qt::PopupFocusReason);
}

void ConfirmationOverlay::finish(bool accepted)
{
    // Makes finish() idempotent: a second click, a scrim press or the destructor after an answer
    // cannot add a second result.
    if (finished_)
        return;
    finished_ = true;
    promise_.addResult(accepted);
    promise_.finish();
    // Read before hide(), because hiding a widget that contains the focus moves the focus
    // elsewhere.
    const bool hadFocus = hasFocusInside();
    hide();

    // Hand the focus to the dialog now on top, or back to where it was before the first one.
    if (ConfirmationOverlay *below = topmostOtherOpenOverlay()) {
        // A lower dialog takes the focus only if this one had it, so focus the user moved
        // elsewhere is not pulled back.
        if (hadFocus)
            below->focusDialog();
    } else if (focusBefore_) {
        // QPointer makes this a no-op when the saved widget has since been destroyed.
        focusBefore_->setFocus(Qt::OtherFocusReason);
    }
    // Deferred deletion because finish() runs inside this overlay's own button signals and event
    // handlers.
    deleteLater();
}

void ConfirmationOverlay::placeDialog()
{
    // Width is the space left after a 24 px margin on each side, clamped to 280..560: a 400 px
    // screen gives 352, 1200 gives 560, and 200 gives 280, which overhangs by 40 px on each side.
    const int available = width() - 2 * dialogMargin;
    const int dialogWidth = std::clamp(available, minimumDialogWidth, maximumDialogWidth);
    // Word-wrapped labels make the height depend on width; the size hint is used only when
    // heightForWidth gives no positive height.
    const int dialogHeight = dialog_->heightForWidth(dialogWidth) > 0
        ? dialog_->heightForWidth(dialogWidth)
        : dialog_->sizeHint().height();
    dialog_->setGeometry((width() - dialogWidth) / 2, (height() - dialogHeight) / 2, dialogWidth, dialogHeight);
}

bool ConfirmationOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // Follows resizes of the screen; the base filter's result is returned, so the screen still
    // receives the event.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ConfirmationOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The scrim is the scheme's scrim colour at 32 % opacity over the whole overlay.
    painter.fillRect(rect(), withAlpha(colors_.scrim, scrimOpacity));
}

void ConfirmationOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Re-centres the card whenever the overlay changes size, including when it follows the screen.
    placeDialog();
}

void ConfirmationOverlay::mousePressEvent(QMouseEvent *event)
{
    // Only presses on the scrim arrive here: the dialog keeps its own.
    event->accept();
    // A press outside the card counts as Cancel.
    finish(false);
}

void ConfirmationOverlay::keyPressEvent(QKeyEvent *event)
{
    // Key presses the buttons leave unhandled arrive here; Escape cancels and every other key is
    // accepted so it stops at the overlay.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        finish(false);
        return;
    }
    // Nothing typed while the dialog is open reaches the screen behind it.
    event->accept();
}

bool ConfirmationOverlay::focusNextPrevChild(bool)
{
    // Two buttons: Tab and Shift+Tab both move to the other one, and never leave the dialog.
    if (openButton_->hasFocus())
        cancelButton_->setFocus(Qt::TabFocusReason);
    else
        openButton_->setFocus(Qt::TabFocusReason);
    // Returning true tells Qt the focus change was handled, so it never searches outside the
    // overlay.
    return true;
}

QCoro::Task<bool> confirmExternalOpen(QWidget *screen, ColorScheme colors, bool isReport, QString title)
{
    // Without a screen there is nowhere to ask, so the answer is false and no overlay is created.
    if (!screen)
        co_return false;
    // Parenting to the screen ties the overlay's lifetime to it; if the screen is destroyed the
    // destructor answers false.
    auto *overlay = new ConfirmationOverlay(screen, colors, isReport, title);
    // The future outlives the overlay: it completes on an answer or when the overlay dies.
    const QFuture<bool> answer = overlay->answer();
    // The future is copied before open() so the coroutine can await it after the overlay has
    // deleted itself.
    overlay->open();
    co_return co_await answer;
}

QCoro::Task<bool> confirmExternalOpen(QWidget *screen, bool isReport, QString title)
{
    // A null screen is routed to the overload that immediately gives false, without reading a
    // palette.
    if (!screen)
        return confirmExternalOpen(nullptr, ColorScheme{}, isReport, std::move(title));
    return confirmExternalOpen(screen, schemeFromPalette(screen->palette()), isReport, std::move(title));
}

} // namespace kelvra
