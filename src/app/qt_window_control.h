#pragma once

#include "app/window_control.h"

#include <QPointer>
#include <QWidget>

namespace kelvra {

// The window control over a top-level QWidget. Qt answers at once, so each operation completes
// immediately; a window that has gone makes every operation fail.
class QtWindowControl final : public WindowControl {
public:
    explicit QtWindowControl(QWidget *window);

    QCoro::Task<> initialize() override;
    QCoro::Task<> waitUntilReadyToShow() override;
    QCoro::Task<bool> isFullScreen() override;
    QCoro::Task<bool> isMaximized() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> leaveFullScreen() override;
    QCoro::Task<> unmaximize() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> setSize(QSizeF size) override;
    QCoro::Task<> setPosition(QPointF position) override;
    QCoro::Task<QRectF> bounds() override;
    QCoro::Task<> setMinimumSize(QSizeF size) override;
    QCoro::Task<> setCaption(QString caption) override;
    QCoro::Task<> showActive() override;
    QCoro::Task<> focus() override;

private:
    QWidget &window() const;

    QPointer<QWidget> window_;
};

} // namespace kelvra
