#pragma once

#include <QAbstractButton>
#include <QColor>

namespace kelvra {

// A Material standard icon button: one glyph of the icon font in a 40 px round target, with a
// light state layer while hovered or pressed.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    IconButton(char16_t glyph, QColor color, const QString &toolTip, QWidget *parent = nullptr);

    char16_t glyph() const { return glyph_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    char16_t glyph_;
    QColor color_;
    bool hovered_ = false;
    // Only focus that came from the keyboard is drawn, as Material does.
    bool keyboardFocus_ = false;
};

} // namespace kelvra
