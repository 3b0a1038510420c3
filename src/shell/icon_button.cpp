/*
 * Draws one icon-font glyph centred in a fixed 40 by 40 target, with a round tinted state layer
 * behind it. The enter, leave and focus handlers only set the hover and keyboard-focus flags and
 * ask for a repaint. paintEvent reads those flags, along with the pressed state, to pick the
 * layer's opacity.
 */
#include "shell/icon_button.h"

#include "shell/material_icons.h"

#include <QFocusEvent>
#include <QPainter>

namespace kelvra {

namespace {
constexpr int targetSize = 40;
constexpr int glyphSize = 24;
} // namespace

IconButton::IconButton(char16_t glyph, QColor color, const QString &toolTip, QWidget *parent)
    : QAbstractButton(parent), glyph_(glyph), color_(color)
{
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A fixed square size makes the ellipse drawn over rect() a circle.
    setFixedSize(targetSize, targetSize);
}

QSize IconButton::sizeHint() const
{
    return {targetSize, targetSize};
}

void IconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // State layer: 8 % of the content colour on hover, 12 % while pressed or focused.
    const qreal layerOpacity = isDown() ? 0.12 : (hovered_ ? 0.08 : (keyboardFocus_ ? 0.12 : 0.0));
    // Pressed takes precedence, then hover, then focus. For example, a hovered button that also
    // has keyboard focus gets 0.08, not 0.12.
    if (layerOpacity > 0) {
        QColor layer = color_;
        layer.setAlphaF(layerOpacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(layer);
        painter.drawEllipse(rect());
    }
    painter.setPen(color_);
    painter.setFont(materialIconFont(glyphSize));
    painter.drawText(rect(), Qt::AlignCenter, QString(QChar(glyph_)));
}

void IconButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void IconButton::focusInEvent(QFocusEvent *event)
{
    // Focus given for any other reason, such as a mouse click, leaves the flag false, so no layer
    // is drawn for it.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void IconButton::focusOutEvent(QFocusEvent *event)
{
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvra
