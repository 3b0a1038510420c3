/*
 * Tests centredWindowPosition, which picks the display under the pointer and centres the window in
 * that display's visible area. The rows expect a display to hold the pointer when the pointer lies
 * in the half-open rectangle starting at its visible position and spanning its full size. The
 * first such display in list order wins, and the primary record serves when none holds the
 * pointer. The result is visible position plus half the visible size minus half the window size,
 * with no rounding or clamping. An empty list throws a Failure.
 */
#include "app/placement/window_placement.h"

#include "platform/failure.h"

#include <QTest>

using namespace kelvra;

// Registration lets DisplayRecord serve as a test column and be fetched with QFETCH, both alone
// and inside QList.
Q_DECLARE_METATYPE(kelvra::DisplayRecord)

namespace {

DisplayRecord display(QSizeF size, std::optional<QPointF> visiblePosition, std::optional<QSizeF> visibleSize)
{
    return DisplayRecord {size, visiblePosition, visibleSize};
}

// The primary display, 1920 x 1080 with a 40 px task bar at the bottom.
const DisplayRecord primaryDisplay = display({1920, 1080}, QPointF(0, 0), QSizeF(1920, 1040));
// Centred on the primary display: (0 + 960) - 640, 0 + (520 - 410).
const QPointF onPrimary(320, 110);
// The window size most rows use; half of it is (640, 410).
const QSizeF window(1280, 820);

} // namespace

class TestWindowPlacement : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void centres_data();
    void centres();
    void emptyDisplayListFails();
};

void TestWindowPlacement::centres_data()
{
    QTest::addColumn<QSizeF>("windowSize");
    QTest::addColumn<QList<DisplayRecord>>("displays");
    QTest::addColumn<DisplayRecord>("primary");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("expected");

    // To the right of the primary, 2560 x 1440 with a 40 px bar: centre (3200, 700).
    const DisplayRecord right = display({2560, 1440}, QPointF(1920, 0), QSizeF(2560, 1400));
    // (3200 - 640, 700 - 410).
    const QPointF onRight(2560, 290);
    // Apart from the others, so that its right and bottom edges touch no other display.
    const DisplayRecord apart = display({1000, 800}, QPointF(4000, 2000), QSizeF(1000, 760));
    // Works out to (3860, 1970).
    const QPointF onApart(4000 + 500 - 640, 2000 + (380 - 410));

    QTest::newRow("pointer on the primary")
        << window << QList {primaryDisplay, right} << primaryDisplay << QPointF(100, 100) << onPrimary;
    QTest::newRow("pointer on a secondary display")
        << window << QList {primaryDisplay, right} << primaryDisplay << QPointF(3000, 700) << onRight;
    // Neither listed display holds (-50, 5000), so the primary argument is used even though it is
    // not in the list.
    QTest::newRow("pointer on no display takes the primary")
        << window << QList {right, apart} << primaryDisplay << QPointF(-50, 5000) << onPrimary;
    // x = 4000 + 1000 and, in the next row, y = 2000 + 800 fall outside, because the right and
    // bottom edges are open.
    QTest::newRow("right edge is outside")
        << window << QList {apart} << primaryDisplay << QPointF(5000, 2100) << onPrimary;
    QTest::newRow("bottom edge is outside")
        << window << QList {apart} << primaryDisplay << QPointF(4100, 2800) << onPrimary;
    QTest::newRow("just inside the right and bottom edges")
        << window << QList {apart} << primaryDisplay << QPointF(4999.5, 2799.5) << onApart;
    QTest::newRow("top-left corner is inside")
        << window << QList {apart} << primaryDisplay << QPointF(4000, 2000) << onApart;
    // x = 1920 is outside the primary's [0, 1920) and inside the right display's [1920, 4480).
    QTest::newRow("shared edge belongs to the display on its right")
        << window << QList {primaryDisplay, right} << primaryDisplay << QPointF(1920, 500) << onRight;
    // The test uses the full size: a pointer on the task bar still chooses its display.
    QTest::newRow("pointer below the visible area, on the task bar")
        << window << QList {right, primaryDisplay} << right << QPointF(100, 1060) << onPrimary;
    // With no visible size the window is centred on the 1600 x 900 full size, giving (2080, 40).
    QTest::newRow("no visible size centres on the full size")
        << window << QList {primaryDisplay, display({1600, 900}, QPointF(1920, 0), std::nullopt)} << primaryDisplay
        << QPointF(2000, 100) << QPointF(1920 + 800 - 640, 0 + (450 - 410));
    // The fallback primary has no visible position, so (0, 0) is used, giving (260, 90).
    QTest::newRow("primary without visible position uses origin (0, 0)")
        << window << QList {right} << display({1920, 1080}, std::nullopt, QSizeF(1800, 1000))
        << QPointF(-10, -10) << QPointF(900 - 640, 500 - 410);
    // The 3000 x 3000 display is skipped for lacking a visible position, although (2000, 100)
    // would lie inside it measured from the origin.
    QTest::newRow("display without visible position cannot hold the pointer")
        << window << QList {display({3000, 3000}, std::nullopt, QSizeF(3000, 3000)), right} << primaryDisplay
        << QPointF(2000, 100) << onRight;
    // No clamping happens: the result is (-140, -80).
    QTest::newRow("area smaller than the window lies left of and above it")
        << window << QList {display({800, 600}, QPointF(100, 50), QSizeF(800, 560))} << primaryDisplay
        << QPointF(200, 100) << QPointF(100 + 400 - 640, 50 + (280 - 410));
    // (-1, -300) is inside [-1920, 0) x [-300, 780), so the result is (-1600, -190).
    QTest::newRow("display left of and above the primary")
        << window << QList {primaryDisplay, display({1920, 1080}, QPointF(-1920, -300), QSizeF(1920, 1040))}
        << primaryDisplay << QPointF(-1, -300) << QPointF(-1920 + 960 - 640, -300 + (520 - 410));
    const DisplayRecord overlapping = display({1920, 1080}, QPointF(960, 0), QSizeF(1920, 1080));
    const QPointF onOverlapping(960 + 960 - 640, 0 + (540 - 410));
    QTest::newRow("overlap: first in the list wins")
        << window << QList {primaryDisplay, overlapping} << primaryDisplay << QPointF(1000, 100) << onPrimary;
    QTest::newRow("overlap: order decides, not the primary")
        << window << QList {overlapping, primaryDisplay} << primaryDisplay << QPointF(1000, 100) << onOverlapping;
    // 960 - 640.5 = 319.5 and 520 - 410.5 = 109.5 are kept as fractions.
    QTest::newRow("odd window size gives half pixels, not rounded")
        << QSizeF(1281, 821) << QList {primaryDisplay} << primaryDisplay << QPointF(10, 10)
        << QPointF(319.5, 109.5);
}

void TestWindowPlacement::centres()
{
    QFETCH(QSizeF, windowSize);
    QFETCH(QList<DisplayRecord>, displays);
    QFETCH(DisplayRecord, primary);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, expected);

    const QPointF position = centredWindowPosition(windowSize, displays, primary, pointer);
    QCOMPARE(position.x(), expected.x());
    QCOMPARE(position.y(), expected.y());
}

// A primary record alone is not enough: an empty list must throw, and only a non-empty message is
// checked.
void TestWindowPlacement::emptyDisplayListFails()
{
    try {
        centredWindowPosition(window, {}, primaryDisplay, QPointF(100, 100));
        QFAIL("An empty display list was accepted.");
    } catch (const Failure &failure) {
        QVERIFY(!failure.message().isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "test_window_placement.moc"
