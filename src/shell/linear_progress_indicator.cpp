#include "shell/linear_progress_indicator.h"

#include <QEasingCurve>
#include <QPainter>

#include <algorithm>

namespace kelvra {

namespace {
constexpr int cycleMs = 1800;

// One bar of the sweep: where its head and tail are (as fractions of the width) at a phase.
struct Segment {
    qreal head;
    qreal tail;
};

// Two bars chase each other as in the Material indeterminate animation: a long one that grows,
// then a short fast one.
Segment segmentAt(qreal phase, qreal start, qreal headSpeed, qreal tailDelay)
{
    const QEasingCurve curve(QEasingCurve::InOutCubic);
    const auto at = [&](qreal delay) {
        const qreal local = std::clamp((phase - start - delay) / headSpeed, 0.0, 1.0);
        return curve.valueForProgress(local) * 1.5 - 0.25;
    };
    return {at(0.0), at(tailDelay)};
}
} // namespace

LinearProgressIndicator::LinearProgressIndicator(QColor indicator, QColor track, QWidget *parent)
    : IndeterminateIndicator(cycleMs, parent), indicator_(indicator), track_(track)
{
    setFixedHeight(thickness);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LinearProgressIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), track_);
    const qreal t = phase();
    const qreal w = width();
    for (const Segment segment : {segmentAt(t, 0.0, 0.6, 0.25), segmentAt(t, 0.45, 0.5, 0.12)}) {
        const qreal left = std::clamp(segment.tail, 0.0, 1.0) * w;
        const qreal right = std::clamp(segment.head, 0.0, 1.0) * w;
        if (right > left)
            painter.fillRect(QRectF(left, 0, right - left, height()), indicator_);
    }
}

} // namespace kelvra
