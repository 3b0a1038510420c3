/*
 * Paints a pill-shaped button in the container colour with its label in the content colour, sized
 * to the label's width plus padding at a fixed 40 px height. Hover, press and keyboard focus
 * overlay the content colour at low opacity; the event handlers record hover and focus state and
 * repaint.
 */
#include "shell/filled_button.h"

#include <QFontMetrics>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace kelvra {

namespace {
constexpr int buttonHeight = 40;
constexpr int horizontalPadding = 24;
constexpr int labelPixelSize = 14;
} // namespace

FilledButton::FilledButton(const QString &label, QColor container, QColor content, QWidget *parent)
    : QAbstractButton(parent), container_(container), content_(content)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont FilledButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(labelPixelSize);
    font.setWeight(QFont::Medium);
    return font;
}

// E.g. a label 40 px wide gives a 40 + 2 × 24 = 88 × 40 hint, measured with the label font, not
// the widget font.
QSize FilledButton::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    return {metrics.horizontalAdvance(text()) + 2 * horizontalPadding, buttonHeight};
}

void FilledButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A corner radius of half the height rounds both ends into semicircles.
    pill.addRoundedRect(QRectF(rect()), buttonHeight / 2.0, buttonHeight / 2.0);
    painter.fillPath(pill, container_);
    // A press or keyboard focus shows a 12 % layer, hover alone 8 %, otherwise none.
    const qreal layerOpacity = isDown() || keyboardFocus_ ? 0.12 : (hovered_ ? 0.08 : 0.0);
    if (layerOpacity > 0) {
        QColor layer = content_;
        layer.setAlphaF(layerOpacity);
        painter.fillPath(pill, layer);
    }
    painter.setPen(content_);
    painter.setFont(labelFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void FilledButton::enterEvent(QEnterEvent *event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilledButton::leaveEvent(QEvent *event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FilledButton::focusInEvent(QFocusEvent *event)
{
    // Only Tab and Shift+Tab mark keyboard focus, so focus gained by clicking does not leave the
    // button tinted.
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
    QAbstractButton::focusInEvent(event);
}

void FilledButton::focusOutEvent(QFocusEvent *event)
{
    keyboardFocus_ = false;
    update();
    QAbstractButton::focusOutEvent(event);
}

} // namespace kelvra
