#pragma once

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvra {

class DisplayQuery;
class WindowControl;

// Main window settings applied at every start; nothing about the window is stored between runs.
struct MainWindowSettings {
    static constexpr double width = 1280;
    static constexpr double height = 820;
    static constexpr double minimumWidth = 1024;
    static constexpr double minimumHeight = 720;
    static inline const char caption[] = "Kelvra ERP";
};

// Prepares the main window (known state, size, centred position, minimum size, caption),
// starts showing and focusing it without waiting, then builds the application root.
// A failed request of the window control or the display query stops start-up at that step.
QCoro::Task<> runStartUp(std::shared_ptr<WindowControl> window, std::shared_ptr<DisplayQuery> displays,
                         std::function<void()> buildRoot);

// The showing task: restore a minimised window, show it as the active window, then focus it.
QCoro::Task<> showAndFocus(std::shared_ptr<WindowControl> window);

} // namespace kelvra
