/*
 * Runs the real program against pages served by a StaticHttpServer on the loopback port of its
 * start address, with an xdg-open stub logging each argument. Test pages are rewritten so one
 * element fills the viewport in targetColor and the page fetches /__ready once loaded, which lets
 * waitForTarget tell from the server's requested paths and from screen pixels that the page is up.
 * launch sets window_ and size_, so it must succeed before waitForTarget or any probe; every probe
 * reads one pixel of a fresh screenshot at a point derived from size_.
 */
#include "support/shell_scenario.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include <cstdlib>

namespace kelvra::test {

ShellScenario::ShellScenario(const QString &root) : server_(std::make_unique<StaticHttpServer>(root))
{
    // Made before launch so the stub is on the program's PATH from its start.
    openerLog_ = program_.addRecordingStub(QStringLiteral("xdg-open"));
}

QByteArray ShellScenario::withBigTarget(const QByteArray &page, const QString &id)
{
    const QByteArray selector = '#' + id.toUtf8();
    const QByteArray color = QColor(targetColor).name().toLatin1();
    const QByteArray extra =
        "<style>" + selector + "{position:fixed;left:0;top:0;width:100vw;height:100vh;margin:0;padding:0;"
        "border:0;box-sizing:border-box;display:block;z-index:1000;background:" + color + " !important;}"
        + selector + ">*{display:block;width:100%;height:100%;}</style>\n"
        "<script>addEventListener('load', () => { fetch('/__ready'); });</script>\n";
    QByteArray result = page;
    const qsizetype head = result.indexOf("</head>");
    // The style and script go just before </head>, or at the very start when the page has none.
    result.insert(head < 0 ? 0 : head, extra);
    return result;
}

QByteArray ShellScenario::demoFeaturePage(const QString &fileName, const QString &id)
{
    return withBigTarget(readFile(QStringLiteral(KELVRA_SOURCE_DIR "/demo/features/") + fileName), id);
}

QString ShellScenario::launch(const QByteArray &startPage)
{
    const QUrl start(QStringLiteral(KELVRA_START_URL));
    if (start.scheme() != QLatin1String("http") || start.host() != QLatin1String("127.0.0.1"))
        return QStringLiteral("the program is built for a remote start address");
    server_->setHandler(start.path(), [startPage](QTcpSocket &socket) {
        socket.write(StaticHttpServer::response(200, "text/html; charset=utf-8", startPage));
        // Each request gets the whole start page and then the connection is closed.
        socket.disconnectFromHost();
    });
    if (!server_->listen(quint16(start.port())))
        return QStringLiteral("the start address's loopback port is taken");
    if (!program_.start())
        return QStringLiteral("the program did not start");
    window_ = program_.waitForWindow();
    if (window_.isEmpty())
        return QStringLiteral("no window appeared: ") + program_.output();
    // Polls every 50 ms for up to 10 s until the window measures 1280 by 820; size_ is then read
    // once and used by every probe.
    if (!waitUntil([this] { return program_.geometry(window_).size() == QSize(1280, 820); }, 10000))
        return QStringLiteral("the window never reached its size");
    size_ = program_.geometry(window_).size();
    return {};
}

QString ShellScenario::waitForTarget(const QString &readyPath)
{
    // Two stages: first the page's load handler asks for readyPath, then the centre pixel must
    // turn to the target colour.
    if (!waitUntil([this, readyPath] { return server_->requestedPaths().contains(readyPath); }, 30000))
        return QStringLiteral("the start page never loaded: ") + program_.output();
    if (!waitUntil([this] { return pixel(centre()) == QColor(targetColor); }, 20000))
        return QStringLiteral("the page's click target never showed");
    return {};
}

bool ShellScenario::waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The condition is checked before the deadline, so one that already holds gives true even with
    // a zero timeout.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QString ShellScenario::downloadsFolder() const
{
    return QDir(program_.profileFolder()).filePath(QStringLiteral("Downloads"));
}

QString ShellScenario::reportsFolder() const
{
    return QDir(program_.temporaryFolder()).filePath(QStringLiteral("Kelvra ERP/Reports"));
}

QStringList ShellScenario::openerCalls() const
{
    return QString::fromUtf8(readFile(openerLog_)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QPoint ShellScenario::centre() const
{
    // Integer halves: a 1280 by 820 window gives (640, 410).
    return {size_.width() / 2, size_.height() / 2};
}

QPoint ShellScenario::scrimProbe() const
{
    return {40, size_.height() / 2};
}

QPoint ShellScenario::noticeProbe() const
{
    // The snackbar is 48 px high, 16 px above the bottom edge, centred and at least 344 px wide;
    // the probe lies in its lower part, below the line of text.
    return {size_.width() / 2, size_.height() - 16 - 6};
}

bool ShellScenario::dialogShows() const
{
    // The dialog's scrim lays black at 32 % over the page: the target colour, dimmed.
    const QColor seen = pixel(scrimProbe());
    const QColor target(targetColor);
    // A channel of 200 dims to 136 (136.5 rounded down after adding 0.5), and any seen value from
    // 132 to 140 counts as a match.
    const auto dimmed = [](int channel) { return int(channel * 0.68 + 0.5); };
    return seen.isValid() && std::abs(seen.red() - dimmed(target.red())) <= 4
        && std::abs(seen.green() - dimmed(target.green())) <= 4 && std::abs(seen.blue() - dimmed(target.blue())) <= 4;
}

bool ShellScenario::pageShowsUndimmed() const
{
    return pixel(scrimProbe()) == QColor(targetColor);
}

bool ShellScenario::noticeShows() const
{
    const QColor colour = pixel(noticeProbe());
    // The notice counts as shown when the probe is not the target colour and its lightness is
    // below 96 on the 0 to 255 scale.
    return colour != QColor(targetColor) && colour.lightness() < 96;
}

void ShellScenario::saveScreenshot(const QString &name) const
{
    // With the variable unset nothing is saved.
    if (qEnvironmentVariableIsSet("KELVRA_SCREENSHOT_DIR"))
        screenshot().save(QDir(qEnvironmentVariable("KELVRA_SCREENSHOT_DIR")).filePath(name + QStringLiteral(".png")));
}

QByteArray ShellScenario::readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so openerCalls is empty until the stub has run at
    // least once.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QColor ShellScenario::pixel(QPoint at) const
{
    const QImage shot = screenshot();
    // A point outside the picture, or an empty screenshot, gives an invalid colour, which never
    // equals the target colour.
    return shot.valid(at) ? shot.pixelColor(at) : QColor();
}

QByteArray ShellScenario::postingPage(const QByteArray &postExpression)
{
    // postExpression goes into the script text as it is, so it must be a JavaScript expression.
    return withBigTarget(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Posting page</title></head><body>"
        "<button id=\"post\" type=\"button\">Post</button><script>"
        "document.getElementById('post').addEventListener('click', () => {"
        " window.chrome.webview.postMessage(" + postExpression + "); });"
        "</script></body></html>",
        QStringLiteral("post"));
}

QStringList ShellScenario::filesIn(const QString &folder)
{
    // Only files are listed, not folders, sorted by name, so tests can compare whole lists.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace kelvra::test
