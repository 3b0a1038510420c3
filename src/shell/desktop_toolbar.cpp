/*
 * Builds the fixed-height top bar: a logo scaled for the screen density, a white title and three
 * icon buttons, laid out in one row over a painted dark background. Each button's click calls the
 * callback given to the constructor, and an empty callback makes the click do nothing.
 */
#include "shell/desktop_toolbar.h"

#include "shell/icon_button.h"
#include "shell/material_icons.h"
#include "shell/shell_resources.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace kelvra {

namespace {

// Returns an empty pixmap when the resource cannot be loaded, leaving the logo label blank.
QPixmap logoPixmap(qreal devicePixelRatio)
{
    ensureShellResources();
    const QPixmap source(QStringLiteral(":/assets/icons/desktop_logo.png"));
    if (source.isNull())
        return {};
    // Scale to the logical height at the screen's density; the width follows the proportions.
    const int physicalHeight = static_cast<int>(std::lround(DesktopToolbar::logoHeight * devicePixelRatio));
    QPixmap scaled = source.scaledToHeight(physicalHeight, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

} // namespace

DesktopToolbar::DesktopToolbar(std::function<void()> onBack, std::function<void()> onRefresh,
                               std::function<void()> onOpenInBrowser, QWidget *parent)
    : QWidget(parent),
      logo_(new QLabel(this)),
      title_(new QLabel(QStringLiteral("Kelvra ERP"), this)),
      back_(new IconButton(MaterialIcon::ArrowBack, Qt::white, QStringLiteral("Back"), this)),
      refresh_(new IconButton(MaterialIcon::Refresh, Qt::white, QStringLiteral("Refresh"), this)),
      openInBrowser_(new IconButton(MaterialIcon::OpenInBrowser, Qt::white, QStringLiteral("Open in browser"), this))
{
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The density is read once, from the application rather than the screen the bar ends up on;
    // without a QGuiApplication a ratio of 1 is used.
    logo_->setPixmap(logoPixmap(qGuiApp ? qGuiApp->devicePixelRatio() : 1.0));
    logo_->setFixedHeight(logoHeight);

    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::ExtraBold);
    title_->setFont(titleFont);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::white);
    title_->setPalette(titlePalette);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 0);
    row->setSpacing(0);
    row->addWidget(logo_, 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    for (IconButton *button : {back_, refresh_, openInBrowser_}) {
        row->addSpacing(4);
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    // Each callback is moved into its lambda, and an empty std::function is checked before calling
    // so that button simply does nothing.
    connect(back_, &IconButton::clicked, this, [action = std::move(onBack)] { if (action) action(); });
    connect(refresh_, &IconButton::clicked, this, [action = std::move(onRefresh)] { if (action) action(); });
    connect(openInBrowser_, &IconButton::clicked, this,
            [action = std::move(onOpenInBrowser)] { if (action) action(); });
}

void DesktopToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Opaque fill over the whole bar, so children with transparent backgrounds show the bar
    // colour.
    painter.fillRect(rect(), QColor::fromRgba(barColor));
}

} // namespace kelvra
