#pragma once

#include "app/placement/window_placement.h"

#include <QList>
#include <QPointF>

#include <QCoro/QCoroTask>

namespace kelvra {

// The displays and the mouse pointer, in logical pixels.
class DisplayQuery {
public:
    virtual ~DisplayQuery() = default;

    virtual QCoro::Task<DisplayRecord> primaryDisplay() = 0;
    virtual QCoro::Task<QList<DisplayRecord>> allDisplays() = 0;
    virtual QCoro::Task<QPointF> pointerPosition() = 0;
};

} // namespace kelvra
