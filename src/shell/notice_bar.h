#pragma once

#include "app/theme/color_scheme.h"

#include <QQueue>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <optional>

namespace kelvra {

// Transient notices as Material snackbars floating at the bottom edge of the parent. One shows at
// a time; a notice asked for meanwhile waits until the one before it has gone.
class NoticeBar : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDisplayTime{4000};

    explicit NoticeBar(const ColorScheme &scheme, QWidget *parent);

    void enqueue(const QString &text);
    void setDisplayTime(std::chrono::milliseconds displayTime) { displayTime_ = displayTime; }

    // The notice on screen, or an empty text when none shows.
    QString currentText() const { return current_.value_or(QString()); }
    bool isShowing() const { return current_.has_value(); }
    qsizetype waitingCount() const { return waiting_.size(); }

Q_SIGNALS:
    void noticeShown(const QString &text);
    void noticeHidden(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNext();
    void dismissCurrent();
    void placeInParent();
    QFont textFont() const;

    QColor container_;
    QColor content_;
    std::chrono::milliseconds displayTime_ = defaultDisplayTime;
    QQueue<QString> waiting_;
    std::optional<QString> current_;
    QTimer timer_;
};

} // namespace kelvra
