#pragma once

#include "app/display_query.h"

namespace kelvra {

// Displays from Qt's screens (geometry = full size, available geometry = visible area) and the
// pointer from QCursor, all in logical pixels.
class QtDisplayQuery final : public DisplayQuery {
public:
    QCoro::Task<DisplayRecord> primaryDisplay() override;
    QCoro::Task<QList<DisplayRecord>> allDisplays() override;
    QCoro::Task<QPointF> pointerPosition() override;
};

} // namespace kelvra
