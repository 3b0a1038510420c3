#include "app/placement/window_placement.h"

#include "platform/failure.h"

namespace kelvra {

namespace {

// The test rectangle has its corner at the visible position and the display's full size; its
// left and top edges belong to it, its right and bottom edges to the neighbour. A display
// without a visible position has no such corner, so it never contains the pointer: guessing
// (0, 0) for it would let it claim a pointer that is on another display.
bool containsPointer(const DisplayRecord &display, QPointF pointer)
{
    if (!display.visiblePosition)
        return false;
    const QPointF corner = *display.visiblePosition;
    return pointer.x() >= corner.x() && pointer.x() < corner.x() + display.size.width()
           && pointer.y() >= corner.y() && pointer.y() < corner.y() + display.size.height();
}

const DisplayRecord &displayUnderPointer(const QList<DisplayRecord> &displays, const DisplayRecord &primary,
                                         QPointF pointer)
{
    for (const DisplayRecord &display : displays) {
        if (containsPointer(display, pointer))
            return display;
    }
    return primary;
}

} // namespace

QPointF centredWindowPosition(QSizeF windowSize, const QList<DisplayRecord> &displays,
                              const DisplayRecord &primary, QPointF pointer)
{
    if (displays.isEmpty())
        throw Failure(QStringLiteral("The system reported no displays to place the window on."));

    const DisplayRecord &display = displayUnderPointer(displays, primary, pointer);
    const QSizeF area = display.visibleSize.value_or(display.size);
    const QPointF origin = display.visiblePosition.value_or(QPointF(0, 0));
    return {(origin.x() + area.width() / 2) - windowSize.width() / 2,
            origin.y() + (area.height() / 2 - windowSize.height() / 2)};
}

} // namespace kelvra
