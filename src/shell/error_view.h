#pragma once

#include "app/theme/color_scheme.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace kelvra {

class FilledButton;

// What the body shows after a failed start: an error icon, the heading, the failure's text and a
// Retry button, as one block centred in the body, at most 520 px wide.
class ErrorView : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxBlockWidth = 520;
    static constexpr int iconSize = 48;
    static constexpr QRgb iconColor = 0xFFF44336;

    ErrorView(const ColorScheme &scheme, std::function<void()> onRetry, QWidget *parent = nullptr);

    void setErrorMessage(const QString &message);
    QString errorMessage() const;

    QWidget *block() const { return block_; }
    QLabel *icon() const { return icon_; }
    QLabel *heading() const { return heading_; }
    QLabel *messageLabel() const { return message_; }
    FilledButton *retryButton() const { return retry_; }

private:
    QWidget *block_;
    QLabel *icon_;
    QLabel *heading_;
    QLabel *message_;
    FilledButton *retry_;
};

} // namespace kelvra
