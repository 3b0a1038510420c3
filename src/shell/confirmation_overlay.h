#pragma once

#include "app/theme/color_scheme.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

class QLabel;
class QPushButton;

namespace kelvra {

// The confirmation asked before a link or report leaves the shell for the browser: a modal
// layer over the screen whose scrim dims it and swallows all input, with a centred dialog.
// Several may be open at once; the newest lies on top and each answers only its own call.
class ConfirmationOverlay : public QWidget {
    Q_OBJECT

public:
    ConfirmationOverlay(QWidget *screen, const ColorScheme &colors, bool isReport, const QString &title);
    // An overlay destroyed before it was answered (its screen went away) answers false.
    ~ConfirmationOverlay() override;

    static QString headingText(bool isReport);
    static QString bodyText(bool isReport, const QString &title);

    // Completes with true for "Open browser" and false for every other way of closing.
    QFuture<bool> answer() const { return answer_; }

    // Shows the layer on top of its screen and gives the dialog the focus ("Cancel" first).
    void open();

    QWidget *dialog() const { return dialog_; }
    QLabel *heading() const { return heading_; }
    QLabel *body() const { return body_; }
    QPushButton *cancelButton() const { return cancelButton_; }
    QPushButton *openButton() const { return openButton_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void finish(bool accepted);
    void placeDialog();
    void focusDialog();
    bool hasFocusInside() const;
    ConfirmationOverlay *topmostOtherOpenOverlay() const;

    ColorScheme colors_;
    QWidget *dialog_ = nullptr;
    QLabel *heading_ = nullptr;
    QLabel *body_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
    QPushButton *openButton_ = nullptr;
    QPointer<QWidget> focusBefore_;
    QPromise<bool> promise_;
    QFuture<bool> answer_;
    bool finished_ = false;
};

// Opens a confirmation over the screen and waits for its answer. A screen that is destroyed
// while the dialog is open gives false.
QCoro::Task<bool> confirmExternalOpen(QWidget *screen, ColorScheme colors, bool isReport, QString title);

// The same, with the colours taken from the screen's palette (Highlight and HighlightedText for
// the filled button, Window and WindowText for the dialog, Shadow for the scrim).
QCoro::Task<bool> confirmExternalOpen(QWidget *screen, bool isReport, QString title);

} // namespace kelvra
