#pragma once

#include "support/program_under_test.h"
#include "support/static_http_server.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

namespace kelvra::test {

// One run of the real program against pages served at its loopback start address, with a
// recording xdg-open stub, looked at through screenshots of its window and driven with the real
// X pointer and keyboard. The start page is whatever the scenario serves at /index.html.
class ShellScenario {
public:
    // The colour of the big click target that scenario pages lay over their whole viewport.
    static constexpr QRgb targetColor = 0xFF1B5E20;

    // Files under `root` are served at the start address's origin; /index.html is the scenario's.
    explicit ShellScenario(const QString &root = QStringLiteral(KELVRA_SOURCE_DIR "/demo/features"));

    // A feature page of the demo whose element `id` is stretched over the whole viewport (its
    // first child too, so a click lands on the inner element), painted in targetColor, and which
    // asks for /__ready once it has loaded.
    static QByteArray withBigTarget(const QByteArray &page, const QString &id);
    // A start page whose big target posts the value of `postExpression` straight to the host
    // channel on click.
    static QByteArray postingPage(const QByteArray &postExpression);
    // The files in a folder, hidden ones included, by name.
    static QStringList filesIn(const QString &folder);
    static QByteArray demoFeaturePage(const QString &fileName, const QString &id);

    // Serves `html` as the start page, starts the program and waits for its window.
    // Gives an empty text on success, or what went wrong.
    QString launch(const QByteArray &startPage);
    // Waits until the start page has loaded and its big target shows at the window's centre.
    QString waitForTarget(const QString &readyPath = QStringLiteral("/__ready"));

    StaticHttpServer &server() { return *server_; }
    ProgramUnderTest &program() { return program_; }
    QString window() const { return window_; }

    QString downloadsFolder() const;
    QString reportsFolder() const;
    // Lines the xdg-open stub has recorded so far (one argument a line).
    QStringList openerCalls() const;

    QImage screenshot() const { return program_.screenshot(window_); }
    QPoint centre() const;
    void clickCentre() { program_.click(window_, centre()); }
    void pressKeys(const QString &keys) { program_.pressKeys(window_, keys); }

    // A point in the web view away from the middle, where a dialog's scrim dims the page.
    QPoint scrimProbe() const;
    // The middle of the notice bar's place at the bottom edge.
    QPoint noticeProbe() const;
    bool dialogShows() const;
    // The page's target colour at the scrim probe: no dialog lies over the page.
    bool pageShowsUndimmed() const;
    bool noticeShows() const;

    // Saves the current window picture under KELVRA_SCREENSHOT_DIR when that is set.
    void saveScreenshot(const QString &name) const;

    static QByteArray readFile(const QString &path);
    // Runs the event loop until the condition holds; false when the time ran out first.
    static bool waitUntil(const std::function<bool()> &condition, int timeoutMs);

private:
    QColor pixel(QPoint at) const;

    std::unique_ptr<StaticHttpServer> server_;
    ProgramUnderTest program_;
    QString openerLog_;
    QString window_;
    QSize size_;
};

} // namespace kelvra::test
