#pragma once

#include "app/theme/color_scheme.h"

#include <QPalette>
#include <QRgb>
#include <QUrl>

class QWidget;

namespace kelvra {

// The application root: the application's title and light theme, and the shell screen as the
// window's only content. It holds no data beyond the start address it was built for.
class KelvraErpApp final {
public:
    static constexpr QRgb seedColor = 0xFF0B63CE;
    static constexpr QRgb screenBackground = 0xFFFFFFFF;

    explicit KelvraErpApp(QUrl startAddress);

    // Applies the application settings and puts the shell screen into the window.
    void build(QWidget &window) const;

    static ColorScheme colorScheme();
    static QPalette palette(const ColorScheme &scheme);

private:
    QUrl startAddress_;
};

} // namespace kelvra
