/*
 * Shows queued texts one at a time as a rounded bar above the parent's bottom edge. enqueue starts
 * a notice at once only when none is current. showNext takes the head of the queue, sizes and
 * places the bar, and starts a single-shot timer. The timer's timeout calls dismissCurrent, which
 * hides the bar and moves on to the next text. A filter on the parent's events re-places the bar
 * whenever the parent is resized while a notice shows.
 */
#include "shell/notice_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextOption>

#include <QtMath>

#include <algorithm>

namespace kelvra {

namespace {
constexpr int barHeight = 48;
constexpr int margin = 16;
constexpr int padding = 16;
constexpr int verticalPadding = 14;
constexpr int minWidth = 344;
constexpr int maxWidth = 672;
constexpr int textPixelSize = 14;

// Paths and failure texts must be read whole: long ones wrap, at blanks where they can and
// anywhere in a path that has none.
QTextOption wrappingOption()
{
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

int wrappedHeight(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    layout.setTextOption(wrappingOption());
    layout.beginLayout();
    qreal height = 0;
    // Every line is laid out at the same width. The line heights are summed and rounded up to give
    // the height the text needs at that width.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        height += line.height();
    }
    layout.endLayout();
    return qCeil(height);
}
} // namespace

NoticeBar::NoticeBar(const ColorScheme &scheme, QWidget *parent)
    : QWidget(parent), container_(QColor::fromRgba(scheme.inverseSurface)),
      content_(QColor::fromRgba(scheme.inverseOnSurface))
{
    // Mouse events pass through the bar to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NoticeBar::dismissCurrent);
    parent->installEventFilter(this);
}

void NoticeBar::enqueue(const QString &text)
{
    waiting_.enqueue(text);
    if (!current_)
        showNext();
}

QFont NoticeBar::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(textPixelSize);
    return font;
}

void NoticeBar::showNext()
{
    if (waiting_.isEmpty())
        return;
    current_ = waiting_.dequeue();
    setAccessibleName(*current_);
    placeInParent();
    show();
    raise();
    update();
    timer_.start(displayTime_);
    Q_EMIT noticeShown(*current_);
}

void NoticeBar::dismissCurrent()
{
    const QString gone = current_.value_or(QString());
    current_.reset();
    hide();
    Q_EMIT noticeHidden(gone);
    showNext();
}

void NoticeBar::placeInParent()
{
    const QWidget *area = parentWidget();
    // The available width is the parent minus both margins, capped at 672 and never below zero.
    // The wanted width is the one-line text width plus padding, raised to at least 344, and the
    // smaller of the two wins. For example, a parent 500 wide gives 468 available, and a short
    // text wants 344, so the bar is 344 wide.
    const int available = std::max(0, std::min(maxWidth, area->width() - 2 * margin));
    const int wanted = std::max(minWidth, QFontMetrics(textFont()).horizontalAdvance(currentText()) + 2 * padding);
    const int w = std::min(available, wanted);
    // The height is the wrapped text height plus vertical padding, but at least 48, so a one-line
    // notice keeps the standard bar height.
    const int h = std::max(barHeight, wrappedHeight(currentText(), textFont(), w - 2 * padding) + 2 * verticalPadding);
    setGeometry((area->width() - w) / 2, area->height() - margin - h, w, h);
}

bool NoticeBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && current_)
        placeInParent();
    return QWidget::eventFilter(watched, event);
}

void NoticeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, container_);
    painter.setPen(content_);
    painter.setFont(textFont());
    const QRectF textArea = QRectF(rect()).adjusted(padding, 0, -padding, 0);
    painter.drawText(textArea, currentText(), wrappingOption());
}

} // namespace kelvra
