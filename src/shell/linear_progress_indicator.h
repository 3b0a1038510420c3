#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

namespace kelvra {

// An indeterminate Material linear progress indicator: a bar that keeps sweeping across a pale
// track. It animates only while visible.
class LinearProgressIndicator : public QWidget {
    Q_OBJECT

public:
    static constexpr int thickness = 4;

    LinearProgressIndicator(QColor indicator, QColor track, QWidget *parent = nullptr);

    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor indicator_;
    QColor track_;
    QVariantAnimation *animation_;
};

} // namespace kelvra
