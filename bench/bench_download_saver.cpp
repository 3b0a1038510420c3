// Decoding and saving of large downloads: time and peak memory for 1, 10 and 100 MB, with Qt's
// own Base64 decoder measured in the same run for comparison. Build in Release to get figures.

#include "actions/content_coding.h"
#include "actions/download_saver.h"
#include "platform/clock.h"
#include "platform/environment.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// An Environment that answers HOME, USERPROFILE and the temporary folder with one root, so every
// location the saver derives from them points into the QTemporaryDir made in main; any other
// variable reads as unset.
class BenchEnvironment final : public kelvra::Environment {
public:
    explicit BenchEnvironment(QString root) : root_(std::move(root)) {}
    std::optional<QString> variable(const QString &name) const override
    {
        if (name == QLatin1String("HOME") || name == QLatin1String("USERPROFILE"))
            return root_;
        return std::nullopt;
    }
    QString temporaryFolder() const override { return root_; }

private:
    QString root_;
};

// Peak resident memory since the last reset, in MiB (Linux; 0 elsewhere).
void resetPeak()
{
    // Writing "5" to clear_refs makes the Linux kernel reset this process's peak resident size
    // (VmHWM) to its current resident size. Where the file cannot be opened, nothing happens and
    // the peak keeps its old value.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Takes the first token after the field name, which /proc gives in kB, and divides it by 1024:
// "VmRSS:   20480 kB" gives 20.0. Returns 0 if the file cannot be opened or no line starts with
// the field.
double statusMiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct Figure {
    double seconds = 0;
    double peakExtraMiB = 0;
};

// Best time of `runs`; the peak is measured over the first run, above the memory held before it.
Figure measure(int runs, const std::function<void()> &work)
{
    // The huge starting time lets the first run's time always win the std::min below; with runs of
    // 0 the figure keeps 1e9 seconds and a zero peak.
    Figure figure;
    figure.seconds = 1e9;
    for (int run = 0; run < runs; ++run) {
        // Read before the reset: after the reset VmHWM starts from the current resident size, so
        // VmHWM minus this value is the growth caused by work() alone.
        const double before = statusMiB("VmRSS:");
        resetPeak();
        QElapsedTimer timer;
        timer.start();
        work();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        figure.seconds = std::min(figure.seconds, seconds);
        if (run == 0)
            figure.peakExtraMiB = statusMiB("VmHWM:") - before;
    }
    return figure;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir root;
    // Saves during the benchmark use the redirected environment and the real system clock.
    const auto context = kelvra::SaveContext{std::make_shared<const BenchEnvironment>(root.path()),
                                             kelvra::Clock::system()};

    std::printf("%-8s %-34s %10s %10s %14s\n", "size", "operation", "ms", "GB/s", "peak +MiB");
    for (const int megabytes : {1, 10, 100}) {
        // Every size is a whole number of MiB and so a multiple of four, which means fillRange's
        // size / 4 words cover every byte. Seeding with the size makes each size's data the same
        // from run to run.
        QByteArray bytes(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator random(megabytes);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        const QString text = QString::fromLatin1(bytes.toBase64());
        // Converted once, outside any timing, so the "alone" row below measures Qt's decoder
        // without the QString-to-Latin-1 step.
        const QByteArray latin1 = text.toLatin1();
        // The 100 MB case gets 3 timed runs and the smaller cases 7, to bound how long the whole
        // benchmark takes.
        const int runs = megabytes >= 100 ? 3 : 7;

        // Throughput is the decoded size over the best time: 10 MiB, or 10485760 bytes, decoded in
        // 0.01 s prints 1.05 GB/s.
        auto report = [&](const char *operation, const Figure &figure) {
            std::printf("%4d MB  %-34s %10.1f %10.2f %14.1f\n", megabytes, operation, figure.seconds * 1000,
                        double(bytes.size()) / figure.seconds / 1e9, figure.peakExtraMiB);
        };

        // One flag shared by all three decoders; if any result differs from the original bytes,
        // the speed-up line is marked "RESULTS DIFFER".
        bool same = true;
        const Figure ours = measure(runs, [&] { same = same && kelvra::decodeBase64Strict(text) == bytes; });
        report("strict decoder (QString)", ours);
        const Figure qtFromText = measure(runs, [&] {
            // AbortOnBase64DecodingErrors makes Qt reject malformed input, the nearest match to
            // the strict decoder. The toLatin1 conversion is included in this timing.
            const auto result = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            same = same && result.decoded == bytes;
        });
        report("Qt: toLatin1 + fromBase64Encoding", qtFromText);
        const Figure qtOnly = measure(runs, [&] {
            const auto result = QByteArray::fromBase64Encoding(latin1, QByteArray::AbortOnBase64DecodingErrors);
            same = same && result.decoded == bytes;
        });
        report("Qt: fromBase64Encoding alone", qtOnly);
        // Each ratio is Qt's best time divided by the strict decoder's best time, so a value above
        // 1 means the strict decoder was faster.
        std::printf("%4d MB  speed-up: %.1fx over Qt from text, %.1fx over Qt's decoder alone%s\n", megabytes,
                    qtFromText.seconds / ours.seconds, qtOnly.seconds / ours.seconds,
                    same ? "" : "  (RESULTS DIFFER)");

        // A Base64 download message carrying the same text the decoders just handled.
        const QJsonObject message{{"type", "download"}, {"fileName", "bench.bin"}, {"encoding", "base64"},
                                  {"content", text}};
        // QCoro::waitFor drives the coroutine to completion on this thread. The returned file is
        // then removed, so each run starts with the same folder contents.
        const Figure save = measure(megabytes >= 100 ? 2 : 5, [&] {
            const QString path = QCoro::waitFor(kelvra::saveWindowsDownload(message, context));
            QFile::remove(path);
        });
        report("saveWindowsDownload (Base64, fsync)", save);
        std::printf("\n");
    }
    return 0;
}
