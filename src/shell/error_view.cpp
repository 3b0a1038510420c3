/*
 * Builds the failure screen: icon, heading, message and Retry button in one column block, centred
 * in the widget by stretches on all four sides. The message is set later through setErrorMessage
 * and read back through errorMessage; a Retry click calls the given callback unless it is empty.
 */
#include "shell/error_view.h"

#include "shell/filled_button.h"
#include "shell/material_icons.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kelvra {

namespace {

// Colours a label through its palette's WindowText role rather than a style sheet.
void setTextColor(QLabel *label, QColor color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

ErrorView::ErrorView(const ColorScheme &scheme, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent),
      block_(new QWidget(this)),
      icon_(new QLabel(QString(QChar(MaterialIcon::ErrorOutline)), block_)),
      heading_(new QLabel(QStringLiteral("Unable to load Kelvra ERP"), block_)),
      message_(new QLabel(block_)),
      retry_(new FilledButton(QStringLiteral("Retry"), QColor::fromRgba(scheme.primary),
                              QColor::fromRgba(scheme.onPrimary), block_))
{
    icon_->setFont(materialIconFont(iconSize));
    icon_->setAlignment(Qt::AlignCenter);
    setTextColor(icon_, QColor::fromRgba(iconColor));

    QFont headingFont = heading_->font();
    headingFont.setPixelSize(22);
    headingFont.setWeight(QFont::ExtraBold);
    heading_->setFont(headingFont);
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setWordWrap(true);
    setTextColor(heading_, QColor::fromRgba(scheme.onSurface));

    QFont messageFont = message_->font();
    messageFont.setPixelSize(14);
    message_->setFont(messageFont);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // The message is failure text, so it is shown as plain text and never interpreted as markup.
    message_->setTextFormat(Qt::PlainText);
    // Mouse selection lets the user copy the message; keyboard focus is not enabled.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Black at 54 % opacity, a secondary text colour.
    QColor muted(Qt::black);
    muted.setAlphaF(0.54);
    setTextColor(message_, muted);

    block_->setMaximumWidth(maxBlockWidth);
    // Maximum vertical policy keeps the block no taller than its content, so the outer stretches
    // split the spare height.
    block_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *column = new QVBoxLayout(block_);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);
    column->addWidget(icon_);
    column->addSpacing(16);
    column->addWidget(heading_);
    column->addSpacing(8);
    column->addWidget(message_);
    column->addSpacing(24);
    column->addWidget(retry_, 0, Qt::AlignHCenter);

    // Stretches on every side centre the block and keep it only as tall as its content.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // A factor of 100 against 1 on each side gives the block nearly all the width, up to its 520
    // px maximum, with the rest split equally.
    row->addWidget(block_, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(retry_, &FilledButton::clicked, this, [action = std::move(onRetry)] { if (action) action(); });
}

void ErrorView::setErrorMessage(const QString &message)
{
    // Labels keep plain-text format, so any message string is shown literally.
    message_->setText(message);
}

QString ErrorView::errorMessage() const
{
    return message_->text();
}

} // namespace kelvra
