// A page-built download of 1, 10 and 100 MB through the real program, from the click on the
// link to the flushed file under its final name, against the engine's own download of the same
// bytes (served as an attachment) in the same run. Memory is the summed peak resident size
// (VmHWM) of every process involved, reset just before the click. Needs an X display and the
// program built for a loopback start address; build in Release to get figures.

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// The link's background colour. The benchmark knows the page has painted once a sampled pixel of
// the window shows exactly this value.
constexpr QRgb targetColor = 0xFF1B5E20;

// The bytes both downloads carry: a fixed pattern the page can build as cheaply as the server.
QByteArray patternBytes(qsizetype size)
{
    // Byte i is (i * 31 + 7) & 0xFF, the formula the page's script also uses: index 0 gives 7,
    // index 1 gives 38, and index 9 gives 286 & 255 = 30.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char((index * 31 + 7) & 0xFF);
    return bytes;
}

// The same pattern built in the page, behind one link that covers the whole viewport.
QByteArray pageBuildingDownload(qsizetype size, const QString &fileName)
{
    // The download attribute names the saved file, and the href is a blob URL of the page-built
    // bytes. Because the link covers the whole viewport, a click anywhere in the page hits it. The
    // fetch of /__ready after load tells the server that the script has run.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Bench</title><style>"
           "#link{position:fixed;inset:0;display:block;background:" + QColor(targetColor).name().toLatin1() + ";}"
           "</style></head><body><a id=\"link\" download=\"" + fileName.toUtf8() + "\">Download</a><script>\n"
           "const bytes = new Uint8Array(" + QByteArray::number(size) + ");\n"
           "for (let index = 0; index < bytes.length; ++index) bytes[index] = (index * 31 + 7) & 255;\n"
           "document.getElementById('link').href = URL.createObjectURL(new Blob([bytes]));\n"
           "addEventListener('load', () => { fetch('/__ready'); });\n"
           "</script></body></html>";
}

// Checks the condition, then runs an event loop for stepMs between checks, so sockets, timers and
// child output keep being served while waiting. Returns false once the deadline has passed with
// the condition still false.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs, int stepMs = 20)
{
    const QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A loopback HTTP server answering fixed paths with fixed responses, recording what was asked.
class TinyServer : public QObject {
public:
    TinyServer()
    {
        // Takes every pending connection each time the signal fires, since one signal can stand
        // for several connections.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection())
                serve(socket);
        });
    }
    // Binds only to the loopback address; a port of 0 lets the system choose a free one, which
    // port() then reports.
    bool listen(quint16 port) { return server_.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return server_.serverPort(); }
    // Stores a complete response with Content-Length and "Connection: close". Any extra headers
    // must end with "\r\n", and setting the same path again replaces the earlier response.
    void set(const QString &path, const QByteArray &type, const QByteArray &body, const QByteArray &extra = {})
    {
        responses_.insert(path, "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: "
                                    + QByteArray::number(body.size()) + "\r\nCache-Control: no-store\r\n" + extra
                                    + "Connection: close\r\n\r\n" + body);
    }
    bool wasAsked(const QString &path) const { return asked_.contains(path); }

private:
    // Each socket is deleted once its peer disconnects.
    void serve(QTcpSocket *socket)
    {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            // peek leaves the data in the socket, so a request whose header arrives in pieces is
            // re-examined on the next readyRead until the blank line ending the header is there.
            const QByteArray head = socket->peek(8192);
            if (!head.contains("\r\n\r\n"))
                return;
            socket->readAll();
            // The path is the second space-separated token of the request line; taking QUrl's path
            // drops any query.
            const QString path = QUrl(QString::fromLatin1(head.split(' ').value(1))).path();
            // Every path is recorded, even one answered with 404.
            asked_.append(path);
            socket->write(responses_.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
            socket->disconnectFromHost();
        });
    }

    QTcpServer server_;
    QHash<QString, QByteArray> responses_;
    QStringList asked_;
};

// The process and all its descendants, from /proc.
QList<qint64> processTree(qint64 root)
{
    // Maps each parent pid to its children. The "." and ".." entries fail the number check and are
    // skipped.
    QHash<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children[fields.at(1).toLongLong()].append(pid);
    }
    // A breadth-first walk from root: the list grows as it is scanned, so grandchildren are
    // appended once their parent's turn comes.
    QList<qint64> tree{root};
    for (qsizetype index = 0; index < tree.size(); ++index)
        tree += children.value(tree.at(index));
    return tree;
}

void resetPeaks(qint64 root)
{
    // "5" resets each process's VmHWM to its current resident size; a process whose file cannot be
    // opened keeps its old peak.
    for (const qint64 pid : processTree(root)) {
        QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
}

// Summed VmHWM of the tree in MiB, and how many processes it counted.
std::pair<double, int> summedPeakMiB(qint64 root)
{
    // Only processes whose status shows a VmHWM line are summed and counted.
    double kib = 0;
    int count = 0;
    for (const qint64 pid : processTree(root)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:")) {
                kib += line.mid(6).trimmed().split(' ').value(0).toDouble();
                ++count;
            }
        }
    }
    return {kib / 1024.0, count};
}

// Runs xdotool and waits up to 30 s. A tool that fails or prints nothing gives an empty string.
QString runTool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(30000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// An empty seconds value marks a failed measurement, and note then says why.
struct Figure {
    std::optional<double> seconds;
    double peakMiB = 0;
    // Read right after the peaks are reset, when VmHWM equals the resident size.
    double startMiB = 0; // summed resident size at the click
    int processes = 0;
    bool sameBytes = false;
    QString note;
};

bool fileHolds(const QString &path, const QByteArray &expected)
{
    QFile file(path);
    // The size is compared first, so a file of the wrong length is never read into memory.
    return file.open(QIODevice::ReadOnly) && file.size() == expected.size() && file.readAll() == expected;
}

// The real program: click the page's link and wait for the file under its final name.
Figure pageBuilt(qsizetype size, const QByteArray &expected)
{
    Figure figure;
    // The program under test opens this compiled-in address, so this server must own its loopback
    // port to serve the page.
    const QUrl start(QStringLiteral(KELVRA_START_URL));
    const QString fileName = QStringLiteral("page-%1.bin").arg(size);
    TinyServer server;
    server.set(start.path(), "text/html; charset=utf-8", pageBuildingDownload(size, fileName));
    server.set(QStringLiteral("/__ready"), "text/plain", "ok");
    if (start.host() != QLatin1String("127.0.0.1") || !server.listen(quint16(start.port()))) {
        figure.note = QStringLiteral("start address %1 is not a free loopback port").arg(start.toString());
        return figure;
    }

    QTemporaryDir profile;
    QTemporaryDir temporary;
    QProcess program;
    // HOME, TMPDIR and the XDG folders point into fresh temporary folders, so the program starts
    // without earlier state and saves under profile/Downloads. Removing QT_QPA_PLATFORM lets it
    // use the default platform, which the window search and screen grab below rely on.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), profile.path());
    environment.insert(QStringLiteral("TMPDIR"), temporary.path());
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), profile.filePath(QStringLiteral(".cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), profile.filePath(QStringLiteral(".local/share")));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(QStringLiteral(KELVRA_ERP_BINARY), {});
    // Runs on every return once the program has been started: first a polite terminate, then a
    // kill if it has not ended within 10 s.
    const auto stop = qScopeGuard([&program] {
        program.terminate();
        if (!program.waitForFinished(10000))
            program.kill();
        program.waitForFinished();
    });
    if (!program.waitForStarted(10000)) {
        figure.note = QStringLiteral("the program did not start");
        return figure;
    }

    // The newest visible window with the caption, once it stays the same.
    QString window;
    // Polls every 500 ms for up to 60 s. A window id counts only once the same id has been
    // returned on two polls in a row, and the last id listed is taken.
    const bool windowFound = waitUntil([&] {
        const QString found = runTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                       QString::number(program.processId()), QStringLiteral("--name"),
                                       QStringLiteral("^Kelvra ERP$")}).split(QLatin1Char('\n')).last();
        const bool stable = !found.isEmpty() && found == window;
        window = found;
        return stable;
    }, 60000, 500);
    const QPoint centre(640, 410);
    // Grabs the program's window and compares one pixel with the link colour; an empty or
    // too-small grab counts as not shown.
    const auto targetShows = [&] {
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(window.toULongLong()).toImage();
        return shot.valid(centre) && shot.pixel(centre) == targetColor;
    };
    // The three gates run in order: a window was found, the page's script has run and built its
    // blob, and the link has painted.
    if (!windowFound || !waitUntil([&] { return server.wasAsked(QStringLiteral("/__ready")); }, 120000)
        || !waitUntil(targetShows, 30000)) {
        figure.note = QStringLiteral("the page never became ready");
        return figure;
    }

    // The expected location follows from HOME being the profile folder.
    const QString path = QDir(profile.filePath(QStringLiteral("Downloads"))).filePath(fileName);
    // Resetting the peaks just before the click makes the reported peak cover the download only;
    // startMiB records the resident size at that moment.
    resetPeaks(program.processId());
    figure.startMiB = summedPeakMiB(program.processId()).first;
    QElapsedTimer clock;
    clock.start();
    // Moves the pointer to the sampled point in the window and presses the first mouse button
    // there.
    runTool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(centre.x()),
             QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1")});
    // The saver moves the flushed file to its final name last, so its existence marks the end.
    if (!waitUntil([&] { return QFile::exists(path); }, 300000, 2)) {
        figure.note = QStringLiteral("no file after 300 s");
        return figure;
    }
    // Time from the click until the file appeared under its final name.
    figure.seconds = double(clock.nsecsElapsed()) / 1e9;
    std::tie(figure.peakMiB, figure.processes) = summedPeakMiB(program.processId());
    figure.sameBytes = fileHolds(path, expected);
    return figure;
}

// The engine's own download, in a child process of this program so that the served bytes held
// here do not count: the child clicks a link to an attachment and reports when it is complete.
Figure engineDownload(qsizetype size, const QByteArray &expected, const QString &self)
{
    // The attachment header makes the engine treat the link target as a download rather than a
    // page to show.
    Figure figure;
    const QString fileName = QStringLiteral("engine-%1.bin").arg(size);
    TinyServer server;
    server.set(QStringLiteral("/index.html"), "text/html; charset=utf-8",
               "<!doctype html><html><body><a id=\"link\" href=\"/" + fileName.toUtf8() + "\">Download</a></body></html>");
    server.set(QLatin1Char('/') + fileName, "application/octet-stream", expected,
               "Content-Disposition: attachment; filename=\"" + fileName.toUtf8() + "\"\r\n");
    // Port 0 lets the system pick a free loopback port, which is then passed to the child in its
    // page address.
    if (!server.listen(0)) {
        figure.note = QStringLiteral("no loopback port");
        return figure;
    }
    QTemporaryDir folder;
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Starts this same executable in child mode with the page address and the download folder.
    child.start(self, {QStringLiteral("--engine-download"),
                       QStringLiteral("http://127.0.0.1:%1/index.html").arg(server.port()), folder.path()});
    // Closing the child's input ends it, since its stdin reader quits the event loop on end of
    // input; kill is the fallback after 10 s.
    const auto stop = qScopeGuard([&child] {
        child.closeWriteChannel();
        if (!child.waitForFinished(10000))
            child.kill();
        child.waitForFinished();
    });
    QByteArray said;
    // Output accumulates across calls, so a word split over two reads is still found.
    const auto heard = [&](const QByteArray &word) {
        said += child.readAllStandardOutput();
        return said.contains(word);
    };
    if (!waitUntil([&] { return heard("ready\n"); }, 60000, 10)) {
        figure.note = QStringLiteral("the engine's page never loaded");
        return figure;
    }
    // Peaks are reset only after the page has loaded, so the figure covers the download alone.
    resetPeaks(child.processId());
    figure.startMiB = summedPeakMiB(child.processId()).first;
    QElapsedTimer clock;
    clock.start();
    child.write("go\n");
    // A "failed" report counts as a failure even though it ends the wait.
    if (!waitUntil([&] { return heard("done\n") || heard("failed\n"); }, 300000, 2) || said.contains("failed\n")) {
        figure.note = QStringLiteral("the engine's download did not complete");
        return figure;
    }
    figure.seconds = double(clock.nsecsElapsed()) / 1e9;
    std::tie(figure.peakMiB, figure.processes) = summedPeakMiB(child.processId());
    // The child saved the file into folder under the server's attachment name.
    figure.sameBytes = fileHolds(QDir(folder.path()).filePath(fileName), expected);
    return figure;
}

// Child mode: load the link page, say "ready", click on "go", say "done" once the file is complete.
int runEngineDownload(const QUrl &page, const QString &folder)
{
    // A default-constructed QWebEngineProfile is off the record, so the child keeps no state
    // between runs.
    QWebEngineProfile profile;
    QWebEnginePage view(&profile);
    // Each download is sent to the given folder and accepted. Its end is reported as "done" only
    // if the final state is DownloadCompleted; any other end prints "failed".
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile, [folder](QWebEngineDownloadRequest *request) {
        request->setDownloadDirectory(folder);
        QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, [request] {
            std::fputs(request->state() == QWebEngineDownloadRequest::DownloadCompleted ? "done\n" : "failed\n", stdout);
            std::fflush(stdout);
        });
        request->accept();
    });
    // Only the link page's own load counts: the attachment's navigation ends unfinished by design.
    QObject::connect(&view, &QWebEnginePage::loadFinished, &view, [loaded = false](bool ok) mutable {
        if (loaded)
            return;
        // The flag lives in the mutable lambda, so later loadFinished signals are ignored.
        loaded = true;
        std::fputs(ok ? "ready\n" : "failed\n", stdout);
        std::fflush(stdout);
    });
    // One line "go" clicks the link; the end of input ends the child.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &view, [&view, &input] {
        char buffer[64];
        // A read of zero or less means end of input or an error: the notifier is switched off so
        // it stops firing, and the event loop quits.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        } else if (QByteArray(buffer, count).contains("go")) {
            view.runJavaScript(QStringLiteral("document.getElementById('link').click()"));
        }
    });
    view.load(page);
    // Returns only once stdin ends.
    return QCoreApplication::exec();
}

QString cell(const Figure &figure)
{
    // A failed figure shows only its reason.
    if (!figure.seconds)
        return QStringLiteral("failed: ") + figure.note;
    // Reads as best seconds, peak MiB, growth over the resident size at the click, process count
    // with "p", and " BYTES DIFFER" if the file did not match.
    return QStringLiteral("%1 s %2 MiB (+%3) %4p%5")
        .arg(*figure.seconds, 7, 'f', 3)
        .arg(figure.peakMiB, 7, 'f', 1)
        .arg(figure.peakMiB - figure.startMiB, 0, 'f', 1)
        .arg(figure.processes)
        .arg(figure.sameBytes ? QString() : QStringLiteral(" BYTES DIFFER"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // Exactly three arguments with this flag select child mode; any other command line runs the
    // comparison.
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--engine-download"))
        return runEngineDownload(QUrl(arguments.at(2)), arguments.at(3));

    std::printf("Page-built download through the shell vs. the engine's own download of the same bytes.\n"
                "Time: click to complete file under its final name. Memory: summed VmHWM of all processes,\n"
                "reset just before the click, with the growth over the resident size at the click in brackets,\n"
                "and the number of processes summed.\n\n");
    std::printf("%-8s | %-44s | %-44s\n", "size", "page-built, through the shell",
                "engine's own download");
    for (const int megabytes : {1, 10, 100}) {
        const qsizetype size = qsizetype(megabytes) * 1024 * 1024;
        // The expected bytes are held in this process, which is why the engine's download runs in
        // a separate child.
        const QByteArray expected = patternBytes(size);
        const Figure shell = pageBuilt(size, expected);
        const Figure engine = engineDownload(size, expected, QCoreApplication::applicationFilePath());
        // Each row measures the shell first and the engine second, both for the same size and
        // bytes.
        std::printf("%4d MB  | %-44s | %-44s\n", megabytes, qPrintable(cell(shell)), qPrintable(cell(engine)));
        std::fflush(stdout);
    }
    return 0;
}
