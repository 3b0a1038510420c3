#pragma once

#include "shell/indeterminate_indicator.h"

#include <QColor>

namespace kelvra {

// An indeterminate Material circular progress indicator: an arc that turns while it grows and
// shrinks. It animates only while visible and centres itself in whatever area it is given.
class CircularProgressIndicator : public IndeterminateIndicator {
    Q_OBJECT

public:
    static constexpr int diameter = 48;
    static constexpr int strokeWidth = 4;

    explicit CircularProgressIndicator(QColor color, QWidget *parent = nullptr);

    QColor color() const { return color_; }
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};

} // namespace kelvra
