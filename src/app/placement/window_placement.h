#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace kelvra {

// A display as the display query reports it, in logical pixels. The visible area is the part
// left for windows beside bars such as the task bar; the platform may not know it.
struct DisplayRecord {
    QSizeF size;
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;
};

// The top-left position that centres a window of the given size in the visible area of the
// display under the pointer (the primary display when the pointer is on none). The result is
// exact: not rounded, and not clamped to the display, so it can lie left of or above the area.
// Throws Failure when the display list is empty (a failed display query).
QPointF centredWindowPosition(QSizeF windowSize, const QList<DisplayRecord> &displays,
                              const DisplayRecord &primary, QPointF pointer);

} // namespace kelvra
