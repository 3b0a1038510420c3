/*
 * Builds the find bar and turns its edits, Enter keys and buttons into findRequested signals that
 * carry the text and a direction. The owner runs the search and reports the result back through
 * showMatches. The close button only emits closeRequested and leaves hiding the bar to the owner.
 */
#include "webview/find_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace kelvra {

namespace {

// NoFocus keeps keyboard focus in the text field when a button is clicked.
QToolButton *barButton(const QString &text, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(toolTip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

FindBar::FindBar(QWidget *parent)
    : QWidget(parent), input_(new QLineEdit(this)), matches_(new QLabel(this)),
      previous_(barButton(QStringLiteral("\u2191"), QStringLiteral("Previous match (Shift+Enter)"), this)),
      next_(barButton(QStringLiteral("\u2193"), QStringLiteral("Next match (Enter)"), this)),
      close_(barButton(QStringLiteral("\u2715"), QStringLiteral("Close (Escape)"), this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#findBar { background: #ffffff; border: 1px solid #c4c7c5; border-radius: 6px; }"));
    input_->setPlaceholderText(QStringLiteral("Find in page"));
    input_->setClearButtonEnabled(true);
    input_->setMinimumWidth(200);
    matches_->setMinimumWidth(80);
    matches_->setAlignment(Qt::AlignCenter);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(input_);
    layout->addWidget(matches_);
    layout->addWidget(previous_);
    layout->addWidget(next_);
    layout->addWidget(close_);

    // Each edit searches forward at once, and clearing the text empties the count right away.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text.isEmpty())
            matches_->clear();
        Q_EMIT findRequested(text, false);
    });
    input_->installEventFilter(this);
    connect(previous_, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(input_->text(), true); });
    connect(next_, &QToolButton::clicked, this, [this] { Q_EMIT findRequested(input_->text(), false); });
    connect(close_, &QToolButton::clicked, this, &FindBar::closeRequested);
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and keypad Enter both search again, backwards when Shift is held. The press is
        // consumed so the field does not handle it as well.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Q_EMIT findRequested(input_->text(), key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QString FindBar::matchesText() const
{
    return matches_->text();
}

QString FindBar::text() const
{
    return input_->text();
}

void FindBar::showMatches(int activeMatch, int numberOfMatches)
{
    // Results arrive asynchronously, so a result for an earlier search may come after the field
    // was emptied; in that case the label is left blank.
    if (input_->text().isEmpty())
        matches_->clear();
    else if (numberOfMatches == 0)
        matches_->setText(QStringLiteral("No matches"));
    else
        matches_->setText(QStringLiteral("%1 of %2").arg(activeMatch).arg(numberOfMatches));
}

} // namespace kelvra
