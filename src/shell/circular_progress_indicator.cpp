#include "shell/circular_progress_indicator.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace kelvra {

namespace {
constexpr int cycleMs = 1333 * 2;
constexpr qreal minSweep = 10.0;
constexpr qreal maxSweep = 270.0;
} // namespace

CircularProgressIndicator::CircularProgressIndicator(QColor color, QWidget *parent)
    : IndeterminateIndicator(cycleMs, parent), color_(color)
{
}

void CircularProgressIndicator::paintEvent(QPaintEvent *)
{
    const qreal t = phase();
    // The arc grows during the first half of a cycle and shrinks from its tail in the second,
    // while the whole turns steadily; each cycle starts where the last one left off.
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    const qreal grow = curve.valueForProgress(std::min(t * 2.0, 1.0));
    const qreal shrink = curve.valueForProgress(std::max(t * 2.0 - 1.0, 0.0));
    const qreal sweep = minSweep + (maxSweep - minSweep) * (grow - shrink);
    const qreal rotation = t * 360.0 * 1.5 + shrink * (maxSweep - minSweep);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = strokeWidth / 2.0;
    QRectF circle(0, 0, diameter, diameter);
    circle.moveCenter(QRectF(rect()).center());
    circle.adjust(inset, inset, -inset, -inset);
    QPen pen(color_, strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree.
    const int startAngle = static_cast<int>(std::lround((90.0 - rotation) * 16.0));
    painter.drawArc(circle, startAngle, -static_cast<int>(std::lround(sweep * 16.0)));
}

} // namespace kelvra
