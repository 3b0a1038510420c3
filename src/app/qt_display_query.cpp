/*
 * Answers the display queries from Qt's current screens and cursor; each task completes without
 * suspending.
 */
#include "app/qt_display_query.h"

#include "platform/failure.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace kelvra {

namespace {

DisplayRecord recordOf(const QScreen &screen)
{
    const QRect visible = screen.availableGeometry();
    // Both visible members are always set, so placement never falls back to the full size or to a
    // (0, 0) corner.
    return DisplayRecord{QSizeF(screen.geometry().size()), QPointF(visible.topLeft()), QSizeF(visible.size())};
}

} // namespace

QCoro::Task<DisplayRecord> QtDisplayQuery::primaryDisplay()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw Failure(QStringLiteral("No display was found."));
    co_return recordOf(*screen);
}

QCoro::Task<QList<DisplayRecord>> QtDisplayQuery::allDisplays()
{
    QList<DisplayRecord> records;
    for (const QScreen *screen : QGuiApplication::screens())
        records.append(recordOf(*screen));
    // An empty screen list fails here, before placement sees it.
    if (records.isEmpty())
        throw Failure(QStringLiteral("No display was found."));
    co_return records;
}

QCoro::Task<QPointF> QtDisplayQuery::pointerPosition()
{
    // Reading the pointer never fails.
    co_return QPointF(QCursor::pos());
}

} // namespace kelvra
