#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kelvra {

// An indeterminate Material circular progress indicator: an arc that turns while it grows and
// shrinks. It animates only while visible and centres itself in whatever area it is given.
class CircularProgressIndicator : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 48;
    static constexpr int strokeWidth = 4;

    explicit CircularProgressIndicator(QColor color, QWidget *parent = nullptr);

    QColor color() const { return color_; }
    bool isAnimating() const;
    QSize sizeHint() const override { return {diameter, diameter}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor color_;
    QVariantAnimation *animation_;
};

} // namespace kelvra
