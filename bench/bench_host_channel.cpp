// Prints how long one large page message takes from the page's post to the host's delivery, and
// the peak memory of all processes involved (this one and the engine's helper processes).
// Run under a display (xvfb-run -a); as root set QTWEBENGINE_DISABLE_SANDBOX=1.

#include "webview/qt_web_engine_web_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <optional>

using namespace kelvra;

namespace {

// This process and every descendant of it (the engine's helper processes).
QList<qint64> processTree()
{
    // The parent of each process is read from /proc/<pid>/stat: after the command name come the
    // state and then the parent pid, which is why fields.at(1) is used.
    QMap<qint64, qint64> parentOf;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name may hold spaces: the fields that follow start after the last ')'.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parentOf.insert(pid, fields.at(1).toLongLong());
    }
    // A breadth-first walk: the list grows while it is being scanned, so the children of each
    // appended pid are found in later passes. The contains() check keeps a pid from being listed
    // twice.
    QList<qint64> tree{QCoreApplication::applicationPid()};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            if (it.value() == tree.at(i) && !tree.contains(it.key()))
                tree.append(it.key());
        }
    }
    return tree;
}

// Resets the peak resident size of every process in the tree (Linux 4.0 and later).
void resetPeaks()
{
    // Writing "5" to clear_refs sets each process's VmHWM back to its current resident size, so
    // the peaks read later cover only what happens after this call. Processes whose file cannot be
    // opened are skipped.
    for (qint64 pid : processTree()) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
}

// Adds the VmHWM of every process in the tree; mid(6) skips the "VmHWM:" label, and the kB total
// becomes MiB at the end.
double peakMegabytes()
{
    qint64 kilobytes = 0;
    for (qint64 pid : processTree()) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                kilobytes += line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return kilobytes / 1024.0;
}

// Runs a nested event loop until the page's result callback fires, so the script has finished
// before the caller's next step.
void runScriptAndWait(QWebEnginePage *page, const QString &script)
{
    QEventLoop loop;
    page->runJavaScript(script, [&loop](const QVariant &) { loop.quit(); });
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and this attribute must be set before the
    // application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);

    QtWebEngineWebView view;
    std::optional<PageMessage> received;
    // The subscription stays alive for the whole of main; each delivered message overwrites
    // received, which the timing loop polls.
    auto subscription = view.subscribePageMessages(
        [&received](const PageMessage &message) { received = message; },
        [](const QString &error) { std::fprintf(stderr, "page-message error: %s\n", qPrintable(error)); });
    // The view's initialisation is awaited to completion before any page is used; a failure ends
    // the process, since nothing after it can run without the engine.
    QCoro::waitFor([](QtWebEngineWebView *target) -> QCoro::Task<> {
        try {
            co_await target->initialize();
        } catch (const std::exception &failure) {
            std::fprintf(stderr, "initialise failed: %s\n", failure.what());
            std::exit(1);
        }
    }(&view));
    QWebEnginePage *page = qobject_cast<QWebEngineView *>(view.viewElement())->page();

    std::printf("%-10s %-22s %12s %12s %16s\n", "size", "posted as", "delivery ms", "MB/s", "peak MB (all)");
    // Two ways of posting the same content: as a structured object, or as one JSON string that the
    // page serialises first.
    const struct {
        const char *label;
        // Builds window.__message from window.__content.
        const char *build;
    } forms[] = {
        {"object (value)", "window.__message = { type: 'download', content: window.__content };"},
        {"JSON text (string)",
         "window.__message = JSON.stringify({ type: 'download', content: window.__content });"},
    };
    for (const int megabytes : {1, 10, 100}) {
        for (const auto &form : forms) {
            const qint64 bytes = qint64(megabytes) * 1024 * 1024;
            // Builds the content before the timer starts: 'QUJD' repeated bytes / 4 times is
            // exactly bytes characters, for 1 MB 262144 × 4 = 1048576. The trailing "true" makes
            // the script return a small value instead of the large string.
            runScriptAndWait(page, QStringLiteral("window.__message = null; window.__content = 'QUJD'.repeat(%1 / 4); %2 true")
                                       .arg(bytes)
                                       .arg(QString::fromLatin1(form.build)));
            received.reset();
            // Peaks are reset only after the content is built, so the reported memory covers the
            // post and its delivery.
            resetPeaks();
            QElapsedTimer timer;
            timer.start();
            page->runJavaScript(QStringLiteral("window.chrome.webview.postMessage(window.__message); true"));
            // Blocks on events until the subscriber callback fills received; only then is the time
            // read.
            while (!received)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double milliseconds = timer.nsecsElapsed() / 1e6;
            const double peak = peakMegabytes();

            const QJsonValue value = received->value;
            // For the object form this is the length of the content field; for the string form it
            // is the whole JSON text, which also holds the wrapper. In both cases a full delivery
            // is at least bytes characters long.
            const qint64 deliveredBytes = value.isObject()
                ? value.toObject().value(QStringLiteral("content")).toString().size()
                : value.toString().size();
            if (deliveredBytes < bytes) {
                std::fprintf(stderr, "message arrived incomplete: %lld of %lld\n",
                             static_cast<long long>(deliveredBytes), static_cast<long long>(bytes));
                return 1;
            }
            std::printf("%4d MB    %-22s %12.1f %12.1f %16.1f\n", megabytes, form.label, milliseconds,
                        megabytes / (milliseconds / 1000.0), peak);
            std::fflush(stdout);
            received.reset();
        }
    }
    // Clears the page's large globals before the view is disposed.
    runScriptAndWait(page, QStringLiteral("window.__message = null; window.__content = null; true"));
    QCoro::waitFor(view.dispose());
    return 0;
}
