#pragma once

// A real Qt WebEngine page with the bridge scripts installed at document creation behind
// recording stand-ins for the two messaging shims. Every payload that a shim receives is kept in
// the page as "<shim name> <JSON text>", so tests compare the exact members and their order.
//
// Header-only on purpose: only the engine tests link Qt WebEngine.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QWidget>

#include <memory>
#include <optional>

inline void kelvraInitBridgeScriptResources()
{
    // The scripts live in a static library whose resource initialiser the linker would drop.
    Q_INIT_RESOURCE(bridge_scripts);
}

namespace kelvra::test {

inline constexpr int kEngineWaitMs = 20000;

struct ConsoleLine
{
    QWebEnginePage::JavaScriptConsoleMessageLevel level;
    QString message;
};

class ConsoleRecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    QList<ConsoleLine> lines;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int,
                                  const QString &) override
    {
        lines.append({level, message});
    }
};

inline QString bridgeScriptText(const QString &resourceName)
{
    QFile file(QStringLiteral(":/bridge/") + resourceName);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("bridge script resource %s is missing", qPrintable(resourceName));
    }
    return QString::fromUtf8(file.readAll());
}

// Stand-ins for the messaging shims: parse a string as JSON (keeping the string when that
// fails) and record the payload instead of posting it to a host channel.
inline constexpr auto kRecordingShimPrelude = R"JS(
window.__kelvraPosted = window.__kelvraPosted || [];
window.NativeDownloads = { postMessage(message) {
  let payload = message;
  if (typeof message === "string") { try { payload = JSON.parse(message); } catch (error) {} }
  window.__kelvraPosted.push("NativeDownloads " + JSON.stringify(payload));
} };
window.ExternalBrowser = { postMessage(message) {
  let payload = message;
  if (typeof message === "string") { try { payload = JSON.parse(message); } catch (error) {} }
  window.__kelvraPosted.push("ExternalBrowser " + JSON.stringify(payload));
} };
)JS";

class BridgePageHarness
{
public:
    static inline const QUrl kBaseUrl{QStringLiteral("http://bridge.test/page.html")};

    // bridgeRuns > 1 installs the whole prelude-and-bridges text that many times, as happens
    // when the shell registers its script again after a retry.
    explicit BridgePageHarness(int bridgeRuns = 1)
    {
        kelvraInitBridgeScriptResources();
        page_ = new ConsoleRecordingPage(&profile_, &view_);
        view_.setPage(page_);
        view_.resize(800, 600);
        const QString bridgeText = QString::fromUtf8(kRecordingShimPrelude)
                                   + bridgeScriptText(QStringLiteral("download_bridge.js"))
                                   + bridgeScriptText(QStringLiteral("external_browser_bridge.js"));
        for (int run = 0; run < bridgeRuns; ++run) {
            QWebEngineScript script;
            script.setName(QStringLiteral("kelvra-bridge-%1").arg(run));
            script.setSourceCode(bridgeText);
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setRunsOnSubFrames(false);
            page_->scripts().insert(script);
        }
        // A hidden page is a background page to the engine, whose timers it throttles.
        view_.show();
        if (!QTest::qWaitForWindowExposed(&view_)) {
            qWarning("the web view was not exposed");
        }
    }

    BridgePageHarness(const BridgePageHarness &) = delete;
    BridgePageHarness &operator=(const BridgePageHarness &) = delete;

    ConsoleRecordingPage &page() { return *page_; }
    QWebEngineView &view() { return view_; }

    // Loads a document whose origin is kBaseUrl's; true when it loaded.
    bool load(const QString &html)
    {
        QSignalSpy finished(page_, &QWebEnginePage::loadFinished);
        page_->lines.clear();
        page_->setHtml(html, kBaseUrl);
        if (!QTest::qWaitFor([&finished] { return !finished.isEmpty(); }, kEngineWaitMs)) {
            return false;
        }
        return finished.first().first().toBool();
    }

    // Runs script in the page's own world and gives its completion value; an uncaught
    // exception gives an invalid QVariant.
    QVariant evaluate(const QString &script)
    {
        auto result = std::make_shared<std::optional<QVariant>>();
        page_->runJavaScript(script, [result](const QVariant &value) { *result = value; });
        if (!QTest::qWaitFor([result] { return result->has_value(); }, kEngineWaitMs)) {
            qWarning("script did not finish: %s", qPrintable(script));
            return {};
        }
        return **result;
    }

    QStringList posted() { return evaluate(QStringLiteral("window.__kelvraPosted || []")).toStringList(); }

    QStringList consoleMessages(QWebEnginePage::JavaScriptConsoleMessageLevel level) const
    {
        QStringList messages;
        for (const ConsoleLine &line : page_->lines) {
            if (line.level == level) {
                messages.append(line.message);
            }
        }
        return messages;
    }

    // A real left click, through the widget that receives the view's input, at the centre of
    // the first element matching selector.
    bool mouseClick(const QString &selector)
    {
        const QVariant box = evaluate(
            QStringLiteral("(() => { const r = document.querySelector(%1).getBoundingClientRect();"
                           " return JSON.stringify({x: r.left + r.width / 2, y: r.top + r.height / 2}); })()")
                .arg(jsString(selector)));
        const QJsonObject centre = QJsonDocument::fromJson(box.toString().toUtf8()).object();
        QWidget *input = view_.focusProxy();
        if (centre.isEmpty() || input == nullptr) {
            return false;
        }
        QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier,
                          QPoint(qRound(centre.value(u"x").toDouble()), qRound(centre.value(u"y").toDouble())));
        return true;
    }

    static QString jsString(const QString &text)
    {
        return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

private:
    // Declared before the view: the profile must outlive the page the view owns.
    QWebEngineProfile profile_;
    QWebEngineView view_;
    ConsoleRecordingPage *page_ = nullptr;
};

} // namespace kelvra::test
