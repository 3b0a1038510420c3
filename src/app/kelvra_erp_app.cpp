/*
 * Sets up the application-wide look and fills the main window with the shell screen. build applies
 * the display name, style and palette, then places the shell in the window. palette maps the
 * scheme that colorScheme derives from seedColor onto Qt colour roles.
 */
#include "app/kelvra_erp_app.h"

#include "platform/url_opener.h"
#include "shell/windows_erp_shell.h"
#include "webview/qt_web_engine_web_view.h"

#include <QApplication>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <QWidget>

namespace kelvra {

KelvraErpApp::KelvraErpApp(QUrl startAddress) : startAddress_(std::move(startAddress)) {}

ColorScheme KelvraErpApp::colorScheme()
{
    // The scheme is computed again on each call from the fixed seed; nothing is cached.
    return lightTonalSpotScheme(seedColor);
}

QPalette KelvraErpApp::palette(const ColorScheme &scheme)
{
    // Light only: the system's dark setting is not followed.
    QPalette palette;
    // Window and Base come from screenBackground rather than the scheme, so plain surfaces stay
    // white.
    const QColor white = QColor::fromRgba(screenBackground);
    palette.setColor(QPalette::Window, white);
    palette.setColor(QPalette::Base, white);
    palette.setColor(QPalette::AlternateBase, QColor::fromRgba(scheme.surfaceVariant));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(scheme.onSurface));
    palette.setColor(QPalette::Text, QColor::fromRgba(scheme.onSurface));
    palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(scheme.onSurfaceVariant));
    palette.setColor(QPalette::Button, QColor::fromRgba(scheme.primary));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(scheme.onPrimary));
    palette.setColor(QPalette::Highlight, QColor::fromRgba(scheme.primary));
    palette.setColor(QPalette::HighlightedText, QColor::fromRgba(scheme.onPrimary));
    palette.setColor(QPalette::ToolTipBase, QColor::fromRgba(scheme.inverseSurface));
    palette.setColor(QPalette::ToolTipText, QColor::fromRgba(scheme.inverseOnSurface));
    palette.setColor(QPalette::Link, QColor::fromRgba(scheme.primary));
    return palette;
}

void KelvraErpApp::build(QWidget &window) const
{
    QApplication::setApplicationDisplayName(QStringLiteral("Kelvra ERP"));
    // Fusion draws the same everywhere, so the Material colours look alike on every desktop.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const ColorScheme scheme = colorScheme();
    // The palette is set after the style, because setting a style can reset the application
    // palette.
    QApplication::setPalette(palette(scheme));

    auto *layout = new QVBoxLayout(&window);
    // Zero margins and zero spacing let the shell fill the whole window.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The shell receives sole ownership of the web view and a shared URL opener. The window is its
    // Qt parent, so the shell is deleted with the window.
    layout->addWidget(new WindowsErpShell(std::make_unique<QtWebEngineWebView>(),
                                          std::make_shared<DesktopUrlOpener>(), startAddress_, scheme, &window));
}

} // namespace kelvra
