#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;

namespace kelvra {

// A small bar for finding text in the page: the text, the match count, previous, next, close.
class FindBar : public QWidget {
    Q_OBJECT

public:
    explicit FindBar(QWidget *parent = nullptr);

    QString text() const;
    QLineEdit *input() const { return input_; }
    // Shows "<active> of <count>", or "No matches" for text that is not found.
    void showMatches(int activeMatch, int numberOfMatches);
    QString matchesText() const;

Q_SIGNALS:
    // Find the text again, forwards or backwards; empty text clears the highlight.
    void findRequested(const QString &text, bool backward);
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *input_;
    QLabel *matches_;
    QToolButton *previous_;
    QToolButton *next_;
    QToolButton *close_;
};

} // namespace kelvra
