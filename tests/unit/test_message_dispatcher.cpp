/*
 * Tests handleWindowsMessage, which takes a JSON value from the page, turns it into a download,
 * link or report record, and runs the matching steps through a DispatchHost and a DispatchServices
 * bundle. A shared Scenario drives both sides. FakeHost answers the confirmation dialog and logs
 * notices; the services from recordingServices log each save and open. Every step calls
 * Scenario::reach, which can hide or delete the host, or throw, at that step. Each table row
 * compares the ordered log with the lines it expects, showing which steps ran and which notices
 * were dropped once the screen was gone. decodeJsonValue is tested on its own.
 */
#include "actions/message_dispatcher.h"
#include "platform/failure.h"

#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

using namespace kelvra;
using namespace std::chrono_literals;

namespace {

class FakeHost;

// One run of the dispatcher: what the fakes do and what they saw, in order.
struct Scenario {
    // Every step appends one line here, and the test compares the whole list in order.
    QStringList log;
    // A QPointer, so it becomes null when reach deletes the host.
    QPointer<FakeHost> host;
    // The reply the dialog gives when no pendingAnswer is set; false acts as the user declining or
    // dismissing it.
    bool answer = true;
    // Where the screen goes away ("", "start", "save", "dialog", "open-url", "save-report"),
    // and whether it is hidden or destroyed there.
    QString goneAt;
    // When true, reach deletes the host at goneAt instead of only hiding it.
    bool destroyHost = false;
    // Which service fails ("", "save", "dialog", "open-url", "save-report", "open-report").
    QString failingStep;
    // When true, reach throws std::runtime_error at the failing step instead of Failure.
    bool failWithStdException = false;
    // An answer the test gives later, instead of a scripted one.
    std::optional<QFuture<bool>> pendingAnswer;

    // Called at each named step; it applies goneAt before failingStep, so a row can have the
    // screen go away and the step fail at the same point.
    void reach(const QString &step);
};

// Host whose shown flag answers isStillShown, and whose dialog and notices only write to the
// scenario log.
class FakeHost : public DispatchHost {
public:
    explicit FakeHost(std::shared_ptr<Scenario> scenario) : scenario_(std::move(scenario)) {}

    // Cleared by reach to hide the screen without destroying the host.
    bool shown = true;

    bool isStillShown() const override { return shown; }

    // Logs the kind and title exactly as the dispatcher passed them, so rows can check trimming
    // and how non-string titles are turned into text.
    QCoro::Task<bool> confirmExternalOpen(bool isReport, QString title) override
    {
        scenario_->log << QStringLiteral("confirm %1 [%2]")
                              .arg(isReport ? QStringLiteral("report") : QStringLiteral("link"), title);
        // Not a member coroutine: the host may be destroyed while the answer is pending.
        return answerLater(scenario_);
    }

    // Notices are only logged, so rows can check their exact text and that none appear once the
    // screen is gone.
    void showNotice(const QString &text) override { scenario_->log << QStringLiteral("notice ") + text; }

private:
    // A pending answer is awaited as it is, and the dialog step is skipped. Otherwise the reply
    // comes after a 1 ms sleep, so the dispatcher is truly suspended and reach("dialog") can hide
    // or delete the host while it waits.
    static QCoro::Task<bool> answerLater(std::shared_ptr<Scenario> scenario)
    {
        if (scenario->pendingAnswer)
            co_return co_await *scenario->pendingAnswer;
        co_await QCoro::sleepFor(1ms);
        scenario->reach(QStringLiteral("dialog"));
        co_return scenario->answer;
    }

    // Shared ownership keeps the scenario alive for a pending answerLater even after this host is
    // deleted.
    std::shared_ptr<Scenario> scenario_;
};

void Scenario::reach(const QString &step)
{
    if (goneAt == step && host) {
        // Deleting through the QPointer nulls every QPointer to the host, including the guard that
        // handlesMessage passes to the dispatcher.
        if (destroyHost)
            delete host.data();
        else
            host->shown = false;
    }
    // The throw comes after any screen change, so it leaves the service or dialog coroutine as
    // that step's error.
    if (failingStep == step) {
        if (failWithStdException)
            throw std::runtime_error("opener is unreachable");
        throw Failure(QStringLiteral("%1 broke").arg(step));
    }
}

// Builds services that each sleep 1 ms, log what they received, call reach with their step name,
// and return a fixed result; the sleep makes every service a real suspension point.
DispatchServices recordingServices(std::shared_ptr<Scenario> scenario)
{
    DispatchServices services;
    // The record is logged as compact JSON, so rows see exactly which fields the dispatcher passed
    // on.
    services.saveDownload = [scenario](QJsonObject record) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(1ms);
        scenario->log << QStringLiteral("save download ")
                + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
        scenario->reach(QStringLiteral("save"));
        // This path is the one the dispatcher's download notice must show.
        co_return QStringLiteral("/home/u/Downloads/") + record.value(QLatin1String("fileName")).toString();
    };
    services.saveReport = [scenario](QJsonObject record) -> QCoro::Task<QString> {
        co_await QCoro::sleepFor(1ms);
        // Only the html field is logged, so report rows check that the html reaches the save.
        scenario->log << QStringLiteral("save report ") + record.value(QLatin1String("html")).toString();
        scenario->reach(QStringLiteral("save-report"));
        co_return QStringLiteral("/tmp/Kelvra ERP/Reports/report.html");
    };
    services.openReport = [scenario](QString path) -> QCoro::Task<> {
        co_await QCoro::sleepFor(1ms);
        scenario->log << QStringLiteral("open report ") + path;
        scenario->reach(QStringLiteral("open-report"));
    };

    // The opener is a class rather than a lambda because DispatchServices holds it through the
    // UrlOpener interface.
    class RecordingUrlOpener : public UrlOpener {
    public:
        explicit RecordingUrlOpener(std::shared_ptr<Scenario> s) : scenario_(std::move(s)) {}
        QCoro::Task<bool> open(QUrl address) override { return record(scenario_, address); }

    private:
        // Static and holding its own shared_ptr copy, so the coroutine does not depend on the
        // opener object staying alive.
        static QCoro::Task<bool> record(std::shared_ptr<Scenario> scenario, QUrl address)
        {
            co_await QCoro::sleepFor(1ms);
            scenario->log << QStringLiteral("open url ") + address.toString(QUrl::FullyEncoded);
            scenario->reach(QStringLiteral("open-url"));
            co_return false; // an address the system refused: nobody looks at the answer
        }
        std::shared_ptr<Scenario> scenario_;
    };
    services.urlOpener = std::make_shared<RecordingUrlOpener>(scenario);
    return services;
}

QJsonObject downloadRecord()
{
    return {{"type", "download"}, {"fileName", "a.txt"}, {"encoding", "utf8"}, {"content", "hi"}};
}

// Compact text of an object, used to send a record as a JSON string instead of as an object.
QString jsonText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// QJsonObject keeps its keys sorted, so the logged record lists them alphabetically rather than in
// the order downloadRecord writes them.
const QString savedDownload = QStringLiteral(
    "save download {\"content\":\"hi\",\"encoding\":\"utf8\",\"fileName\":\"a.txt\",\"type\":\"download\"}");
const QString downloadedNotice = QStringLiteral("notice Downloaded to /home/u/Downloads/a.txt");
const QString savedReport = QStringLiteral("save report <p>Q3</p>");
const QString openedReport = QStringLiteral("open report /tmp/Kelvra ERP/Reports/report.html");

// An undefined title, the default QJsonValue, leaves the key out altogether, which is not the same
// as a null title.
QJsonObject linkRecord(const QJsonValue &url, const QJsonValue &title = QStringLiteral("Orders"))
{
    QJsonObject record{{"type", "openExternalUrl"}, {"url", url}};
    if (!title.isUndefined())
        record.insert(QLatin1String("title"), title);
    return record;
}

QJsonObject reportRecord(const QJsonValue &html, const QJsonValue &title = QStringLiteral("Q3"))
{
    QJsonObject record{{"type", "openExternalHtml"}, {"html", html}};
    if (!title.isUndefined())
        record.insert(QLatin1String("title"), title);
    return record;
}

} // namespace

class MessageDispatcherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handlesMessage_data();
    void handlesMessage();
    void decodesAnyJsonValue_data();
    void decodesAnyJsonValue();
    void downloadNoticeShowsWhileAnotherDialogIsOpen();
};

// Columns: the message as any JSON value, the dialog's reply, the step that throws (a -std suffix
// makes it a std exception), where the screen goes away, whether the host is deleted there rather
// than hidden, and the full expected log.
void MessageDispatcherTest::handlesMessage_data()
{
    QTest::addColumn<QJsonValue>("message");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("failingStep");
    // start is applied before the dispatcher runs; every other step fires inside a service or the
    // dialog while the dispatcher is suspended.
    QTest::addColumn<QString>("goneAt");
    QTest::addColumn<bool>("destroyHost");
    // A download that runs while the screen is hidden or gone still saves but shows no notice, and
    // a failure after that point shows none either. A link or report whose screen is gone before
    // the dialog does nothing, but one whose screen goes away during the dialog still opens.
    QTest::addColumn<QStringList>("expected");

    // An empty log: the value is ignored, with no dialog, no service call and no notice.
    const QStringList nothing;
    // The rows show the decoding rules. An object is used as it is; a string is parsed once as
    // JSON, blanks around it allowed, and must give an object; anything else is ignored without a
    // notice. Only text that fails to parse gives a notice, carrying the parser's error text, such
    // as 'illegal value'. type must match exactly, with no change of case or blanks.
    auto row = [](const char *name) { return &QTest::newRow(name); };

    // Downloads.
    *row("download object") << QJsonValue(downloadRecord()) << true << "" << "" << false
                            << QStringList{savedDownload, downloadedNotice};
    *row("download as JSON text") << QJsonValue(jsonText(downloadRecord())) << true << "" << ""
                                  << false << QStringList{savedDownload, downloadedNotice};
    *row("download JSON text with blanks around") << QJsonValue("\n " + jsonText(downloadRecord()) + " \t")
                                                  << true << "" << "" << false
                                                  << QStringList{savedDownload, downloadedNotice};
    *row("download fails") << QJsonValue(downloadRecord()) << true << "save" << "" << false
                           << QStringList{savedDownload, "notice Action failed: save broke"};
    *row("download fails with std exception")
        << QJsonValue(downloadRecord()) << true << "save-std" << "" << false
        << QStringList{savedDownload, "notice Action failed: opener is unreachable"};
    *row("download saved although screen hidden before") << QJsonValue(downloadRecord()) << true << ""
                                                         << "start" << false << QStringList{savedDownload};
    *row("download saved, screen hidden during save") << QJsonValue(downloadRecord()) << true << ""
                                                      << "save" << false << QStringList{savedDownload};
    *row("download saved, screen destroyed during save") << QJsonValue(downloadRecord()) << true << ""
                                                         << "save" << true << QStringList{savedDownload};
    *row("download fails after screen hidden") << QJsonValue(downloadRecord()) << true << "save" << "save"
                                               << false << QStringList{savedDownload};
    *row("download fails after screen destroyed") << QJsonValue(downloadRecord()) << true << "save"
                                                  << "save" << true << QStringList{savedDownload};

    // Values that are not bridge messages, and strings that are not JSON.
    *row("string not JSON") << QJsonValue("not json") << true << "" << "" << false
                            << QStringList{"notice Action failed: illegal value"};
    *row("empty string") << QJsonValue("") << true << "" << "" << false
                         << QStringList{"notice Action failed: illegal value"};
    *row("two values in one string") << QJsonValue("1, 2") << true << "" << "" << false
                                     << QStringList{"notice Action failed: garbage at the end of the document"};
    *row("string not JSON, screen hidden") << QJsonValue("{oops") << true << "" << "start" << false << nothing;
    *row("string holding JSON text of a string")
        << QJsonValue(QString::fromUtf8(QJsonDocument(QJsonArray{jsonText(downloadRecord())})
                                            .toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1))
        << true << "" << "" << false << nothing;
    *row("string holding an array") << QJsonValue("[" + jsonText(downloadRecord()) + "]") << true << ""
                                    << "" << false << nothing;
    *row("string holding a number") << QJsonValue("42") << true << "" << "" << false << nothing;
    *row("string holding null") << QJsonValue("null") << true << "" << "" << false << nothing;
    *row("array holding a record") << QJsonValue(QJsonArray{downloadRecord()}) << true << "" << "" << false
                                   << nothing;
    *row("number") << QJsonValue(42) << true << "" << "" << false << nothing;
    *row("true") << QJsonValue(true) << true << "" << "" << false << nothing;
    *row("false") << QJsonValue(false) << true << "" << "" << false << nothing;
    *row("null") << QJsonValue(QJsonValue::Null) << true << "" << "" << false << nothing;
    *row("object without type") << QJsonValue(QJsonObject{{"url", "https://a.example"}}) << true << ""
                                << "" << false << nothing;
    *row("other type") << QJsonValue(QJsonObject{{"type", "print"}}) << true << "" << "" << false << nothing;
    *row("type differs in case") << QJsonValue(QJsonObject{{"type", "Download"}, {"fileName", "a.txt"}})
                                 << true << "" << "" << false << nothing;
    *row("type with blank") << QJsonValue(QJsonObject{{"type", "openExternalUrl "}, {"url", "https://a.example"}})
                            << true << "" << "" << false << nothing;

    // Links.
    *row("link confirmed") << QJsonValue(linkRecord("https://erp.kelvra.example/x")) << true << "" << "" << false
                           << QStringList{"confirm link [Orders]", "open url https://erp.kelvra.example/x"};
    *row("link with blanks trimmed") << QJsonValue(linkRecord("\u00A0 HTTP://a.example/p?q=1 \n", " \tOrders\u3000"))
                                     << true << "" << "" << false
                                     << QStringList{"confirm link [Orders]", "open url http://a.example/p?q=1"};
    *row("link without title") << QJsonValue(linkRecord("https://a.example", QJsonValue())) << true << "" << ""
                               << false << QStringList{"confirm link []", "open url https://a.example"};
    *row("link with null title") << QJsonValue(linkRecord("https://a.example", QJsonValue::Null)) << true << ""
                                 << "" << false << QStringList{"confirm link []", "open url https://a.example"};
    *row("link with numeric title") << QJsonValue(linkRecord("https://a.example", 42)) << true << "" << "" << false
                                    << QStringList{"confirm link [42]", "open url https://a.example"};
    *row("link with object title") << QJsonValue(linkRecord("https://a.example", QJsonObject{{"a", true}})) << true
                                   << "" << "" << false
                                   << QStringList{"confirm link [{\"a\":true}]", "open url https://a.example"};
    *row("link declined or dismissed") << QJsonValue(linkRecord("https://a.example")) << false << "" << "" << false
                                       << QStringList{"confirm link [Orders]"};
    *row("link blank address") << QJsonValue(linkRecord(" \t ")) << true << "" << "" << false << nothing;
    *row("link without address") << QJsonValue(QJsonObject{{"type", "openExternalUrl"}}) << true << "" << ""
                                 << false << nothing;
    *row("link mailto") << QJsonValue(linkRecord("mailto:a@b.example")) << true << "" << "" << false << nothing;
    *row("link file") << QJsonValue(linkRecord("file:///etc/passwd")) << true << "" << "" << false << nothing;
    *row("link javascript") << QJsonValue(linkRecord("javascript:alert(1)")) << true << "" << "" << false << nothing;
    *row("link relative") << QJsonValue(linkRecord("/orders/7")) << true << "" << "" << false << nothing;
    *row("link address not a string") << QJsonValue(linkRecord(QJsonArray{"https://a.example"})) << true << "" << ""
                                      << false << nothing;
    *row("link as JSON text") << QJsonValue(jsonText(linkRecord("https://a.example"))) << true << "" << "" << false
                              << QStringList{"confirm link [Orders]", "open url https://a.example"};
    *row("link, screen hidden before dialog") << QJsonValue(linkRecord("https://a.example")) << true << "" << "start"
                                              << false << nothing;
    *row("link, screen destroyed before dialog") << QJsonValue(linkRecord("https://a.example")) << true << ""
                                                 << "start" << true << nothing;
    *row("link opened although screen hidden during dialog")
        << QJsonValue(linkRecord("https://a.example")) << true << "" << "dialog" << false
        << QStringList{"confirm link [Orders]", "open url https://a.example"};
    *row("link opened although screen destroyed during dialog")
        << QJsonValue(linkRecord("https://a.example")) << true << "" << "dialog" << true
        << QStringList{"confirm link [Orders]", "open url https://a.example"};
    *row("link dialog fails") << QJsonValue(linkRecord("https://a.example")) << true << "dialog" << "" << false
                              << QStringList{"confirm link [Orders]", "notice Action failed: dialog broke"};
    *row("link opener fails") << QJsonValue(linkRecord("https://a.example")) << true << "open-url" << "" << false
                              << QStringList{"confirm link [Orders]", "open url https://a.example",
                                             "notice Action failed: open-url broke"};
    *row("link opener fails after screen hidden") << QJsonValue(linkRecord("https://a.example")) << true
                                                  << "open-url" << "open-url" << false
                                                  << QStringList{"confirm link [Orders]", "open url https://a.example"};

    // Reports.
    *row("report confirmed") << QJsonValue(reportRecord("<p>Q3</p>")) << true << "" << "" << false
                             << QStringList{"confirm report [Q3]", savedReport, openedReport};
    *row("report title trimmed") << QJsonValue(reportRecord("<p>Q3</p>", "\u2028 Q3 \uFEFF")) << true << "" << ""
                                 << false << QStringList{"confirm report [Q3]", savedReport, openedReport};
    *row("report blank title") << QJsonValue(reportRecord("<p>Q3</p>", "  ")) << true << "" << "" << false
                               << QStringList{"confirm report []", savedReport, openedReport};
    *row("report declined or dismissed") << QJsonValue(reportRecord("<p>Q3</p>")) << false << "" << "" << false
                                         << QStringList{"confirm report [Q3]"};
    *row("report blank html") << QJsonValue(reportRecord(" \n\t\u00A0")) << true << "" << "" << false << nothing;
    *row("report without html") << QJsonValue(QJsonObject{{"type", "openExternalHtml"}, {"title", "Q3"}})
                                << true << "" << "" << false << nothing;
    *row("report, screen hidden before dialog") << QJsonValue(reportRecord("<p>Q3</p>")) << true << "" << "start"
                                                << false << nothing;
    *row("report saved although screen destroyed during dialog")
        << QJsonValue(reportRecord("<p>Q3</p>")) << true << "" << "dialog" << true
        << QStringList{"confirm report [Q3]", savedReport, openedReport};
    *row("report save fails") << QJsonValue(reportRecord("<p>Q3</p>")) << true << "save-report" << "" << false
                              << QStringList{"confirm report [Q3]", savedReport,
                                             "notice Action failed: save-report broke"};
    *row("report opener fails") << QJsonValue(reportRecord("<p>Q3</p>")) << true << "open-report" << "" << false
                                << QStringList{"confirm report [Q3]", savedReport, openedReport,
                                               "notice Action failed: open-report broke"};
    *row("report opener fails after screen destroyed")
        << QJsonValue(reportRecord("<p>Q3</p>")) << true << "open-report" << "save-report" << true
        << QStringList{"confirm report [Q3]", savedReport, openedReport};
}

// Builds the scenario from the row, applies the start step, then waits for handleWindowsMessage
// with a QPointer guard, so a host deleted during the run reads as null to the dispatcher.
void MessageDispatcherTest::handlesMessage()
{
    QFETCH(QJsonValue, message);
    QFETCH(bool, answer);
    QFETCH(QString, failingStep);
    QFETCH(QString, goneAt);
    QFETCH(bool, destroyHost);
    QFETCH(QStringList, expected);

    auto scenario = std::make_shared<Scenario>();
    scenario->answer = answer;
    scenario->goneAt = goneAt;
    scenario->destroyHost = destroyHost;
    scenario->failWithStdException = failingStep.endsWith(QLatin1String("-std"));
    // remove edits failingStep itself, which is why the -std suffix is checked on the line before.
    scenario->failingStep = failingStep.remove(QLatin1String("-std"));
    auto *host = new FakeHost(scenario);
    scenario->host = host;
    const QPointer<DispatchHost> guard(host);
    scenario->reach(QStringLiteral("start"));

    QCoro::waitFor(handleWindowsMessage(message, guard, recordingServices(scenario)));

    QCOMPARE(scenario->log, expected);
    // Deletes the host unless reach already has; the QPointer is null then, and deleting null does
    // nothing.
    delete scenario->host.data();
}

// The rows show that a duplicate key keeps its last value, blanks around a number are allowed, a
// JSON string comes back as a string with no second parse, and a surrogate-pair escape becomes one
// code point.
void MessageDispatcherTest::decodesAnyJsonValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QJsonValue>("expected");

    QTest::newRow("object") << R"({"a":1,"a":2})" << QJsonValue(QJsonObject{{"a", 2}});
    QTest::newRow("array") << "[1,\"x\"]" << QJsonValue(QJsonArray{1, "x"});
    QTest::newRow("number") << " -1.5e3 " << QJsonValue(-1500);
    QTest::newRow("string") << R"("{\"type\":\"download\"}")" << QJsonValue(R"({"type":"download"})");
    QTest::newRow("escaped non-BMP") << R"("\ud83d\ude00")" << QJsonValue(QStringLiteral("\U0001F600"));
    QTest::newRow("null") << "null" << QJsonValue(QJsonValue::Null);
    QTest::newRow("false") << "false" << QJsonValue(false);
}

void MessageDispatcherTest::decodesAnyJsonValue()
{
    QFETCH(QString, text);
    QFETCH(QJsonValue, expected);
    QCOMPARE(decodeJsonValue(text), expected);
}

// Shows that a download does not wait behind a link whose dialog is still open: the link run stays
// suspended on a promise the test controls while a second message saves and shows its notice.
void MessageDispatcherTest::downloadNoticeShowsWhileAnotherDialogIsOpen()
{
    auto scenario = std::make_shared<Scenario>();
    QPromise<bool> answer;
    // The link's dialog awaits this promise's future instead of the 1 ms scripted reply.
    scenario->pendingAnswer = answer.future();
    auto host = std::make_unique<FakeHost>(scenario);
    scenario->host = host.get();
    answer.start();

    // Started and left running, as the screen's subscription does.
    auto linkRun = handleWindowsMessage(linkRecord("https://a.example"), host.get(), recordingServices(scenario));
    // The confirm line is already logged because the task runs at once up to its first suspension,
    // inside the dialog.
    QCOMPARE(scenario->log, QStringList{"confirm link [Orders]"});
    QCoro::waitFor(handleWindowsMessage(downloadRecord(), host.get(), recordingServices(scenario)));
    QCOMPARE(scenario->log, (QStringList{"confirm link [Orders]", savedDownload, downloadedNotice}));

    // Resolving the promise with true lets the suspended link run go on and open the address.
    answer.addResult(true);
    answer.finish();
    QCoro::waitFor(std::move(linkRun));
    // The open comes last in the log, after the download's notice.
    QCOMPARE(scenario->log.last(), QStringLiteral("open url https://a.example"));
}

// Creates a QCoreApplication, whose event loop drives the 1 ms sleeps and QCoro::waitFor.
QTEST_GUILESS_MAIN(MessageDispatcherTest)
#include "test_message_dispatcher.moc"
