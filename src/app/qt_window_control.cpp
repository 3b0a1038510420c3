#include "app/qt_window_control.h"

#include "platform/failure.h"

#include <cmath>

namespace kelvra {

QtWindowControl::QtWindowControl(QWidget *window) : window_(window) {}

QWidget &QtWindowControl::window() const
{
    if (!window_)
        throw Failure(QStringLiteral("The main window is gone."));
    return *window_;
}

QCoro::Task<> QtWindowControl::initialize()
{
    // Creates the native window, so that its state and bounds are the platform's own.
    window().winId();
    co_return;
}

QCoro::Task<> QtWindowControl::waitUntilReadyToShow()
{
    // A created QWidget can be shown at once.
    window();
    co_return;
}

QCoro::Task<bool> QtWindowControl::isFullScreen()
{
    co_return window().isFullScreen();
}

QCoro::Task<bool> QtWindowControl::isMaximized()
{
    co_return window().isMaximized();
}

QCoro::Task<bool> QtWindowControl::isMinimized()
{
    co_return window().isMinimized();
}

QCoro::Task<> QtWindowControl::leaveFullScreen()
{
    auto &w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowFullScreen);
    co_return;
}

QCoro::Task<> QtWindowControl::unmaximize()
{
    auto &w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
    co_return;
}

QCoro::Task<> QtWindowControl::restore()
{
    auto &w = window();
    w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    co_return;
}

QCoro::Task<> QtWindowControl::setSize(QSizeF size)
{
    // Qt sizes are logical pixels already; the platform applies the device pixel ratio.
    window().resize(qRound(size.width()), qRound(size.height()));
    co_return;
}

QCoro::Task<> QtWindowControl::setPosition(QPointF position)
{
    // Widget positions are whole logical pixels: the nearest one below the computed position.
    window().move(int(std::floor(position.x())), int(std::floor(position.y())));
    co_return;
}

QCoro::Task<QRectF> QtWindowControl::bounds()
{
    co_return QRectF(window().geometry());
}

QCoro::Task<> QtWindowControl::setMinimumSize(QSizeF size)
{
    window().setMinimumSize(qRound(size.width()), qRound(size.height()));
    co_return;
}

QCoro::Task<> QtWindowControl::setCaption(QString caption)
{
    window().setWindowTitle(caption);
    co_return;
}

QCoro::Task<> QtWindowControl::showActive()
{
    auto &w = window();
    w.show();
    w.raise();
    w.activateWindow();
    co_return;
}

QCoro::Task<> QtWindowControl::focus()
{
    window().setFocus(Qt::ActiveWindowFocusReason);
    co_return;
}

} // namespace kelvra
