#pragma once

#include "app/theme/color_scheme.h"
#include "platform/url_opener.h"
#include "webview/web_view.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <memory>

class QStackedWidget;

namespace kelvra {

class CircularProgressIndicator;
class DesktopToolbar;
class ErrorView;
class LinearProgressIndicator;
class NoticeBar;
class WindowsErpShellState;

// The program's only screen: toolbar, a progress bar while a page loads, and a body holding the
// spinner, the web view or the error view. It redraws from its state object after every change.
class WindowsErpShell : public QWidget {
    Q_OBJECT

public:
    WindowsErpShell(std::unique_ptr<WebView> webView, std::shared_ptr<UrlOpener> urlOpener,
                    QUrl startAddress, ColorScheme scheme, QWidget *parent = nullptr);
    ~WindowsErpShell() override;

    WindowsErpShellState *state() const { return state_.get(); }

    DesktopToolbar *toolbar() const { return toolbar_; }
    LinearProgressIndicator *progressBar() const { return progressBar_; }
    // The area below the toolbar and the progress bar; shows exactly one of its pages.
    QStackedWidget *body() const { return body_; }
    CircularProgressIndicator *spinner() const { return spinner_; }
    ErrorView *errorView() const { return errorView_; }
    NoticeBar *noticeBar() const { return noticeBar_; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void redraw();

    std::unique_ptr<WindowsErpShellState> state_;
    DesktopToolbar *toolbar_;
    LinearProgressIndicator *progressBar_;
    QStackedWidget *body_;
    CircularProgressIndicator *spinner_;
    ErrorView *errorView_;
    NoticeBar *noticeBar_;
    // Borrowed from the web view while shown in the body; handed back before this screen goes.
    QPointer<QWidget> viewElement_;
    bool started_ = false;
};

} // namespace kelvra
