#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace kelvra {

class IconButton;

// The dark bar at the top of the screen: logo, title, and the Back, Refresh and Open in browser
// buttons at the right end. It keeps no state; the buttons are always enabled.
class DesktopToolbar : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 54;
    static constexpr int logoHeight = 34;
    static constexpr QRgb barColor = 0xFF071426;

    DesktopToolbar(std::function<void()> onBack, std::function<void()> onRefresh,
                   std::function<void()> onOpenInBrowser, QWidget *parent = nullptr);

    QLabel *logo() const { return logo_; }
    QLabel *title() const { return title_; }
    IconButton *backButton() const { return back_; }
    IconButton *refreshButton() const { return refresh_; }
    IconButton *openInBrowserButton() const { return openInBrowser_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *logo_;
    QLabel *title_;
    IconButton *back_;
    IconButton *refresh_;
    IconButton *openInBrowser_;
};

} // namespace kelvra
