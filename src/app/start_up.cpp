/*
 * Drives the main window from whatever state it is in to a fixed size, a centred position, a
 * minimum size and a caption, then hands over to the root builder. Each window and display request
 * is awaited in turn, so an exception from any of them ends runStartUp at that step. showAndFocus
 * is the only task started without being awaited, and its own catch keeps its failures from
 * escaping.
 */
#include "app/start_up.h"

#include "app/display_query.h"
#include "app/placement/window_placement.h"
#include "app/window_control.h"

namespace kelvra {

namespace {

// Reads the window size, the primary display, all displays and the pointer, then asks
// centredWindowPosition for the top-left corner. Since this runs after setSize, the bounds it
// reads already have the new size.
QCoro::Task<> centre(WindowControl &window, DisplayQuery &displays)
{
    const QRectF bounds = co_await window.bounds();
    const DisplayRecord primary = co_await displays.primaryDisplay();
    const QList<DisplayRecord> all = co_await displays.allDisplays();
    const QPointF pointer = co_await displays.pointerPosition();
    co_await window.setPosition(centredWindowPosition(bounds.size(), all, primary, pointer));
}

} // namespace

QCoro::Task<> showAndFocus(std::shared_ptr<WindowControl> window)
{
    try {
        if (co_await window->isMinimized())
            co_await window->restore();
        co_await window->showActive();
        co_await window->focus();
    } catch (...) {
        // Nobody waits for this task: a window that fails to show or focus stops nothing.
    }
}

QCoro::Task<> runStartUp(std::shared_ptr<WindowControl> window, std::shared_ptr<DisplayQuery> displays,
                         std::function<void()> buildRoot)
{
    co_await window->initialize();
    co_await window->waitUntilReadyToShow();

    // Full screen, maximised and minimised are each left first, so that the size and position set
    // below apply to a normal window.
    if (co_await window->isFullScreen())
        co_await window->leaveFullScreen();
    if (co_await window->isMaximized())
        co_await window->unmaximize();
    if (co_await window->isMinimized())
        co_await window->restore();

    co_await window->setSize({MainWindowSettings::width, MainWindowSettings::height});
    co_await centre(*window, *displays);
    co_await window->setMinimumSize({MainWindowSettings::minimumWidth, MainWindowSettings::minimumHeight});
    co_await window->setCaption(QString::fromUtf8(MainWindowSettings::caption));

    // Deliberately not awaited: the root is built while the window is still being shown.
    showAndFocus(window);

    buildRoot();
}

} // namespace kelvra
