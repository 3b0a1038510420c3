/*
 * Drives a looping animation from 0 to 1 in which every change of value repaints the widget.
 * Subclasses read the current value through phase() while painting. Showing the widget starts the
 * loop from the beginning, and hiding it stops the loop.
 */
#include "shell/indeterminate_indicator.h"

#include <QVariantAnimation>

namespace kelvra {

IndeterminateIndicator::IndeterminateIndicator(int cycleMs, QWidget *parent)
    : QWidget(parent), animation_(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Loading"));
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(cycleMs);
    // A loop count of -1 repeats the cycle until hideEvent stops it.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

bool IndeterminateIndicator::isAnimating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

qreal IndeterminateIndicator::phase() const
{
    return animation_->currentValue().toReal();
}

void IndeterminateIndicator::showEvent(QShowEvent *event)
{
    animation_->start();
    QWidget::showEvent(event);
}

void IndeterminateIndicator::hideEvent(QHideEvent *event)
{
    animation_->stop();
    QWidget::hideEvent(event);
}

} // namespace kelvra
