#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvra {

// A Material filled button: a 40 px high pill in the container colour with its label.
class FilledButton : public QAbstractButton {
    Q_OBJECT

public:
    FilledButton(const QString &label, QColor container, QColor content, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QFont labelFont() const;

    QColor container_;
    QColor content_;
    bool hovered_ = false;
    // Only focus that came from the keyboard is drawn, as Material does.
    bool keyboardFocus_ = false;
};

} // namespace kelvra
