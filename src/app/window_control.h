#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelvra {

// The desktop window control as start-up drives it. Every operation completes later and is
// awaited before the next step; sizes and positions are logical pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<> waitUntilReadyToShow() = 0;
    virtual QCoro::Task<bool> isFullScreen() = 0;
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual QCoro::Task<bool> isMinimized() = 0;
    virtual QCoro::Task<> leaveFullScreen() = 0;
    virtual QCoro::Task<> unmaximize() = 0;
    virtual QCoro::Task<> restore() = 0;
    virtual QCoro::Task<> setSize(QSizeF size) = 0;
    virtual QCoro::Task<> setPosition(QPointF position) = 0;
    virtual QCoro::Task<QRectF> bounds() = 0;
    virtual QCoro::Task<> setMinimumSize(QSizeF size) = 0;
    virtual QCoro::Task<> setCaption(QString caption) = 0;
    virtual QCoro::Task<> showActive() = 0;
    virtual QCoro::Task<> focus() = 0;
};

} // namespace kelvra
