/*
 * Builds the single screen as a column: toolbar, progress bar and a stacked body. The screen
 * redraws each time the state object emits changed(). The body's first page is the centred spinner
 * and its second is the error view. The web view's element becomes a further page the first time
 * it is shown. Toolbar buttons and the error view's callback call straight into the state, and the
 * state's notice requests go to a notice bar floating over the body.
 */
#include "shell/windows_erp_shell.h"

#include "shell/circular_progress_indicator.h"
#include "shell/desktop_toolbar.h"
#include "shell/error_view.h"
#include "shell/linear_progress_indicator.h"
#include "shell/notice_bar.h"
#include "shell/windows_erp_shell_state.h"

#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelvra {

namespace {
constexpr QRgb pageBackground = 0xFFFFFFFF;
constexpr QRgb progressColor = 0xFF0B63CE;
constexpr QRgb progressTrack = 0xFFE6EEF9;

// Centres the spinner in whatever area the body gives it.
QWidget *centred(QWidget *content, QWidget *parent)
{
    auto *holder = new QWidget(parent);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return holder;
}
} // namespace

WindowsErpShell::WindowsErpShell(std::unique_ptr<WebView> webView, std::shared_ptr<UrlOpener> urlOpener,
                                 QUrl startAddress, ColorScheme scheme, QWidget *parent)
    : QWidget(parent),
      state_(std::make_unique<WindowsErpShellState>(std::move(webView), std::move(urlOpener),
                                                    std::move(startAddress))),
      toolbar_(nullptr),
      progressBar_(new LinearProgressIndicator(QColor::fromRgba(progressColor),
                                               QColor::fromRgba(progressTrack), this)),
      body_(new QStackedWidget(this)),
      spinner_(new CircularProgressIndicator(QColor::fromRgba(scheme.primary))),
      errorView_(nullptr),
      noticeBar_(nullptr)
{
    WindowsErpShellState *state = state_.get();
    // The screen is attached before anything else, so confirmation dialogs started by page
    // messages have a widget to open over.
    state->attachScreen(this, scheme);
    toolbar_ = new DesktopToolbar([state] { state->goBack(); }, [state] { state->reload(); },
                                  [state] { state->openExternal(); }, this);
    errorView_ = new ErrorView(scheme, [state] { state->initialize(); }, body_);

    // Order matters here: redraw falls back to index 0, so the spinner's holder must be the first
    // page.
    body_->addWidget(centred(spinner_, body_));
    body_->addWidget(errorView_);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(toolbar_);
    column->addWidget(progressBar_);
    column->addWidget(body_, 1);

    // Created last so that it sits above the body.
    noticeBar_ = new NoticeBar(scheme, this);

    connect(state, &WindowsErpShellState::changed, this, &WindowsErpShell::redraw);
    connect(state, &WindowsErpShellState::noticeRequested, noticeBar_, &NoticeBar::enqueue);
    redraw();
}

WindowsErpShell::~WindowsErpShell()
{
    // The view element belongs to the web view, which outlives this screen until its disposal
    // has completed, so it must not go down with the body's children.
    if (viewElement_) {
        // It is taken out of the stack and unparented before state_ is reset, because resetting
        // state_ begins the web view's disposal.
        body_->removeWidget(viewElement_);
        viewElement_->hide();
        viewElement_->setParent(nullptr);
    }
    state_.reset();
}

void WindowsErpShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        // Initialization starts on the first show, not in the constructor, and later shows do not
        // repeat it.
        state_->initialize();
    }
}

void WindowsErpShell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(pageBackground));
}

void WindowsErpShell::redraw()
{
    // The progress bar follows the loading flag on every redraw, whichever page the body shows.
    progressBar_->setVisible(state_->isLoading());

    // An error outranks a ready web view. A failed later run sets an error but does not clear
    // isReady, so this check must come first.
    if (const auto error = state_->errorText()) {
        errorView_->setErrorMessage(*error);
        body_->setCurrentWidget(errorView_);
        return;
    }
    QWidget *element = state_->isReady() && state_->webView() ? state_->webView()->viewElement() : nullptr;
    if (element) {
        // The element is added to the stack only once; later redraws only switch to it.
        if (viewElement_ != element) {
            viewElement_ = element;
            body_->addWidget(element);
        }
        body_->setCurrentWidget(element);
        return;
    }
    // Never an empty body: without a view element to show, the spinner stays.
    body_->setCurrentIndex(0);
}

} // namespace kelvra
