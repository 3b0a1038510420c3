#pragma once

#include <QWidget>

class QVariantAnimation;

namespace kelvra {

// What the indeterminate progress indicators share: a phase that runs from 0 to 1 once per
// cycle, over and over, repainting the widget; it runs only while the widget is visible.
class IndeterminateIndicator : public QWidget {
    Q_OBJECT

public:
    bool isAnimating() const;

protected:
    IndeterminateIndicator(int cycleMs, QWidget *parent);

    // Where the animation stands in its cycle, from 0 to 1.
    qreal phase() const;

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QVariantAnimation *animation_;
};

} // namespace kelvra
