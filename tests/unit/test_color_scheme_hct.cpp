// HCT against values computed by the reference colour library: the forward model (CAM16 hue
// and chroma, L* tone) and the solver, on both its exact path and its gamut-limit path.
#include "app/theme/hct.h"

#include <QTest>

#include <cmath>

using namespace kelvra;

class TestColorSchemeHct : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromArgb_data();
    void fromArgb();
    void fromWish_data();
    void fromWish();
    void roundTripKeepsEverySrgbColour();
};

void TestColorSchemeHct::fromArgb_data()
{
    QTest::addColumn<QRgb>("argb");
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");

    QTest::newRow("shell seed") << QRgb(0xFF0B63CE) << 265.75664740183515 << 61.36360804650795 << 43.435166421859414;
    QTest::newRow("red") << QRgb(0xFFFF0000) << 27.408225137158738 << 113.35788739379785 << 53.23288178584245;
    QTest::newRow("green") << QRgb(0xFF00FF00) << 142.13989350764564 << 108.41006052028888 << 87.73703347354422;
    QTest::newRow("blue") << QRgb(0xFF0000FF) << 282.78817956187277 << 87.23069368032539 << 32.302586667249486;
    QTest::newRow("yellow") << QRgb(0xFFFFFF00) << 111.05113959255252 << 75.5094876234589 << 97.13824698129729;
    QTest::newRow("grey") << QRgb(0xFF808080) << 209.4938255695562 << 1.8960216149953222 << 53.58501345216902;
    QTest::newRow("black") << QRgb(0xFF000000) << 0.0 << 0.0 << 0.0;
    QTest::newRow("white") << QRgb(0xFFFFFFFF) << 209.49195947383808 << 2.8690352036774005 << 100.0;
}

void TestColorSchemeHct::fromArgb()
{
    QFETCH(QRgb, argb);
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);

    const Hct hct = Hct::fromArgb(argb);
    QVERIFY2(std::abs(hct.hue() - hue) < 1e-9, qPrintable(QString::number(hct.hue(), 'g', 17)));
    QVERIFY2(std::abs(hct.chroma() - chroma) < 1e-9, qPrintable(QString::number(hct.chroma(), 'g', 17)));
    QVERIFY2(std::abs(hct.tone() - tone) < 1e-9, qPrintable(QString::number(hct.tone(), 'g', 17)));
    QCOMPARE(hct.toArgb(), argb);
}

void TestColorSchemeHct::fromWish_data()
{
    QTest::addColumn<double>("hue");
    QTest::addColumn<double>("chroma");
    QTest::addColumn<double>("tone");
    QTest::addColumn<QRgb>("argb");

    QTest::newRow("reachable") << 330.0 << 40.0 << 50.0 << QRgb(0xFF9B649C);
    QTest::newRow("negative hue wraps") << -30.0 << 40.0 << 50.0 << QRgb(0xFF9B649C);
    QTest::newRow("no chroma is grey") << 0.0 << 0.0 << 50.0 << QRgb(0xFF777777);
    QTest::newRow("dark") << 265.0 << 48.0 << 5.0 << QRgb(0xFF00102C);
    QTest::newRow("fractional tone") << 60.0 << 100.0 << 50.5 << QRgb(0xFFB46400);
    // Beyond sRGB: the solver falls back to the gamut's edge at that hue and tone.
    QTest::newRow("red beyond gamut") << 27.0 << 200.0 << 50.0 << QRgb(0xFFEF0005);
    QTest::newRow("blue beyond gamut") << 282.5 << 150.0 << 30.0 << QRgb(0xFF0009EC);
    QTest::newRow("light yellow beyond gamut") << 100.0 << 80.0 << 90.0 << QRgb(0xFFFFE245);
    QTest::newRow("green beyond gamut") << 145.0 << 120.0 << 70.0 << QRgb(0xFF00C633);
    QTest::newRow("near white") << 210.0 << 60.0 << 97.0 << QRgb(0xFFE4FBFF);
}

void TestColorSchemeHct::fromWish()
{
    QFETCH(double, hue);
    QFETCH(double, chroma);
    QFETCH(double, tone);
    QFETCH(QRgb, argb);

    const Hct hct = Hct::from(hue, chroma, tone);
    QCOMPARE(QString::number(hct.toArgb(), 16), QString::number(argb, 16));
    // The tone is what the solver must keep, whatever chroma it has to give up.
    QVERIFY2(std::abs(hct.tone() - tone) < 0.5, qPrintable(QString::number(hct.tone())));
}

void TestColorSchemeHct::roundTripKeepsEverySrgbColour()
{
    // Each colour's own hue, chroma and tone lead back to it: the forward model and the solver
    // agree across the whole cube, corners and edges included.
    QStringList failures;
    for (int red = 0; red <= 255; red += 15) {
        for (int green = 0; green <= 255; green += 15) {
            for (int blue = 0; blue <= 255; blue += 15) {
                const QRgb argb = qRgb(red, green, blue);
                const Hct hct = Hct::fromArgb(argb);
                const QRgb back = Hct::from(hct.hue(), hct.chroma(), hct.tone()).toArgb();
                if (back != argb && failures.size() < 10)
                    failures << QStringLiteral("%1 -> %2").arg(argb, 0, 16).arg(back, 0, 16);
            }
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(", "))));
}

QTEST_GUILESS_MAIN(TestColorSchemeHct)
#include "test_color_scheme_hct.moc"
