#include "shell/notice_bar.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kelvra {

namespace {
constexpr int barHeight = 48;
constexpr int margin = 16;
constexpr int padding = 16;
constexpr int minWidth = 344;
constexpr int textPixelSize = 14;
} // namespace

NoticeBar::NoticeBar(const ColorScheme &scheme, QWidget *parent)
    : QWidget(parent), container_(QColor::fromRgba(scheme.inverseSurface)),
      content_(QColor::fromRgba(scheme.inverseOnSurface))
{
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
    const int available = std::max(0, area->width() - 2 * margin);
    const int wanted = std::max(minWidth, QFontMetrics(textFont()).horizontalAdvance(currentText()) + 2 * padding);
    const int w = std::min(available, wanted);
    setGeometry((area->width() - w) / 2, area->height() - margin - barHeight, w, barHeight);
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
    const QRect textArea = rect().adjusted(padding, 0, -padding, 0);
    const QString line = QFontMetrics(textFont()).elidedText(currentText(), Qt::ElideRight, textArea.width());
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft, line);
}

} // namespace kelvra
