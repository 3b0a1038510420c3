#pragma once

#include "shell/indeterminate_indicator.h"

#include <QColor>

namespace kelvra {

// An indeterminate Material linear progress indicator: a bar that keeps sweeping across a pale
// track. It animates only while visible.
class LinearProgressIndicator : public IndeterminateIndicator {
    Q_OBJECT

public:
    static constexpr int thickness = 4;

    LinearProgressIndicator(QColor indicator, QColor track, QWidget *parent = nullptr);


protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor indicator_;
    QColor track_;
};

} // namespace kelvra
