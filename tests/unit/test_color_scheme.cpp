// The tonal-spot scheme must equal, role for role and bit for bit, what the npm package
// @material/material-color-utilities computes (tests/reference runs it under Node.js).
#include "app/theme/color_scheme.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace kelvra;

namespace {

// Pairs a role's name in the reference output with a pointer to the matching ColorScheme member,
// so one loop can compare every role.
struct Role {
    const char *name;
    QRgb ColorScheme::*member;
};

// The reference script prints the roles under these names.
const Role roles[] = {
    {"primary", &ColorScheme::primary},
    {"onPrimary", &ColorScheme::onPrimary},
    {"primaryContainer", &ColorScheme::primaryContainer},
    {"onPrimaryContainer", &ColorScheme::onPrimaryContainer},
    {"secondary", &ColorScheme::secondary},
    {"onSecondary", &ColorScheme::onSecondary},
    {"secondaryContainer", &ColorScheme::secondaryContainer},
    {"onSecondaryContainer", &ColorScheme::onSecondaryContainer},
    {"error", &ColorScheme::error},
    {"onError", &ColorScheme::onError},
    {"background", &ColorScheme::background},
    {"onBackground", &ColorScheme::onBackground},
    {"surface", &ColorScheme::surface},
    {"onSurface", &ColorScheme::onSurface},
    {"surfaceVariant", &ColorScheme::surfaceVariant},
    {"onSurfaceVariant", &ColorScheme::onSurfaceVariant},
    {"outline", &ColorScheme::outline},
    {"outlineVariant", &ColorScheme::outlineVariant},
    {"shadow", &ColorScheme::shadow},
    {"scrim", &ColorScheme::scrim},
    {"inverseSurface", &ColorScheme::inverseSurface},
    {"inverseOnSurface", &ColorScheme::inverseOnSurface},
    {"inversePrimary", &ColorScheme::inversePrimary},
};

QString argbText(QRgb argb)
{
    // Eight upper-case hex digits with leading zeros, alpha first, so 0xFF445E91 gives
    // "#FF445E91", the form the comparison expects from the reference.
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

QString seedKey(QRgb seed)
{
    // Names a seed both on the script's command line and in its JSON output. Only the digits are
    // upper-cased, so 0xFF0B63CE gives "0xFF0B63CE" with a lower-case "0x".
    return QStringLiteral("0x") + QString::number(seed, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

} // namespace

class TestColorScheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void matchesReference_data();
    void matchesReference();
    void knownPrimaryWithoutReference();

private:
    QList<QRgb> seeds() const;

    // Filled once by initTestCase with the reference's JSON object, keyed by seedKey.
    QJsonObject reference_;
};

// The same list feeds the script's arguments and the test rows, so every row should have a
// reference entry.
QList<QRgb> TestColorScheme::seeds() const
{
    return {
        0xFF0B63CE, // the shell's own seed
        0xFFFF0000, // hue near 27, where the error palette also sits
        0xFF00FF00, // green: chroma far beyond the palettes'
        0xFF0000FF,
        0xFFFFDE3F, // yellow: light tones limit chroma
        0xFF6750A4,
        0xFFFF0080, // hue close to the 0/360 wrap
        0xFF808080, // grey: hue from a chroma near zero
        0xFF000000,
        0xFFFFFFFF,
        0xFF00FFFF,
        0xFF8B4513,
    };
}

void TestColorScheme::initTestCase()
{
    const QString referenceDir = QStringLiteral(KELVRA_SOURCE_DIR "/tests/reference");
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    // A missing tool fails the test case with install advice instead of skipping it.
    if (node.isEmpty())
        QFAIL("Node.js (node) is not on PATH; the colour reference cannot run. Install nodejs.");
    if (!QFileInfo(referenceDir + QStringLiteral("/node_modules/@material/material-color-utilities")).isDir())
        QFAIL(qPrintable(QStringLiteral("The colour reference is not installed; run "
                                        "'npm ci --prefix %1 --no-audit --no-fund' first.")
                             .arg(QDir::toNativeSeparators(referenceDir))));

    // All seeds go to one run of the script, which prints one JSON object for them all.
    QStringList arguments {referenceDir + QStringLiteral("/light_tonal_spot.mjs")};
    for (QRgb seed : seeds())
        arguments << seedKey(seed);
    QProcess process;
    process.start(node, arguments);
    // waitForFinished returns false on timeout, and stderr is kept for the failure message.
    QVERIFY2(process.waitForFinished(120000), "The colour reference did not finish within two minutes.");
    const QByteArray errors = process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(QStringLiteral("The colour reference failed: %1").arg(QString::fromUtf8(errors))));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput(), &parseError);
    QVERIFY2(parseError.error == QJsonParseError::NoError, qPrintable(parseError.errorString()));
    // A non-object document leaves an empty object here, and every row then reports that the
    // reference printed nothing.
    reference_ = document.object();
}

void TestColorScheme::matchesReference_data()
{
    // Rows are named by seedKey, so a failing row shows the seed in the reference's own form.
    QTest::addColumn<QRgb>("seed");
    for (QRgb seed : seeds())
        QTest::newRow(qPrintable(seedKey(seed))) << seed;
}

void TestColorScheme::matchesReference()
{
    QFETCH(QRgb, seed);
    // A seed missing from the reference gives an empty object, which the next check reports.
    const QJsonObject expected = reference_.value(seedKey(seed)).toObject();
    QVERIFY2(!expected.isEmpty(), "The colour reference printed nothing for this seed.");

    const ColorScheme scheme = lightTonalSpotScheme(seed);
    QStringList mismatches;
    // Collects every differing role before failing, so one run shows all mismatches for a seed.
    for (const Role &role : roles) {
        // A role absent from the reference reads as an empty string, which never matches and shows
        // as a mismatch.
        const QString wanted = expected.value(QLatin1String(role.name)).toString();
        const QString actual = argbText(scheme.*role.member);
        if (actual != wanted)
            mismatches << QStringLiteral("%1: %2, reference %3").arg(QLatin1String(role.name), actual, wanted);
    }
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
}

void TestColorScheme::knownPrimaryWithoutReference()
{
    // A figure published for this seed, so that the scheme is checked even where the reference
    // itself were wrong.
    QCOMPARE(argbText(lightTonalSpotScheme(0xFF0B63CE).primary), QStringLiteral("#FF445E91"));
}

QTEST_GUILESS_MAIN(TestColorScheme)
#include "test_color_scheme.moc"
