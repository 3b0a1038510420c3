/*
 * Turns one page message into an action and reports any failure to the screen.
 * handleWindowsMessage reads the message's type and, for a download, an external link or an
 * external HTML report, calls the injected DispatchServices. The local trim and member-text
 * helpers supply its text values, and decodeJsonValue parses a message that arrives as JSON text.
 * The host may be gone after any await, so it is checked again through the QPointer before each
 * use.
 */
#include "actions/message_dispatcher.h"

#include "actions/external_url.h"
#include "platform/failure.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUrl>

#include <exception>

namespace kelvra {

namespace {

bool isBridgeWhiteSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F
        || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Local stand-in for the shared trim rule, with the same white-space set.
QString dispatcherTrim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBridgeWhiteSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isBridgeWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

// A member in text form: a string unchanged, absent or null empty, anything else its compact
// JSON text.
QString dispatcherMemberText(const QJsonObject &message, QLatin1String name)
{
    const QJsonValue value = message.value(name);
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return {};
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Bool:
    case QJsonValue::Double: {
        // A scalar is serialized inside a one-element array and the brackets are cut off: true
        // gives "[true]" and then "true", and 1.5 gives "1.5".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
    }
    }
    return {};
}

bool isShown(const QPointer<DispatchHost> &host)
{
    // A destroyed host leaves the QPointer null, which counts as not shown.
    return host && host->isStillShown();
}

QString parseErrorText(QJsonParseError::ParseError error)
{
    // The error record is built only to get Qt's standard text for the code, so these messages
    // read like the parser's own.
    QJsonParseError parseError;
    parseError.error = error;
    return parseError.errorString();
}

} // namespace

QJsonValue decodeJsonValue(const QString &text)
{
    // The document parser takes only objects and arrays at the top; inside an array any value
    // may stand, so the text is parsed as the single element of one.
    QJsonParseError error;
    const QByteArray wrapped = '[' + text.toUtf8() + ']';
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError)
        throw Failure(error.errorString());
    const QJsonArray values = document.array();
    // An empty text becomes "[]", which parses but holds no value.
    if (values.isEmpty())
        throw Failure(parseErrorText(QJsonParseError::IllegalValue));
    // A text such as "1,2" becomes "[1,2]" and yields two values.
    if (values.size() > 1)
        throw Failure(parseErrorText(QJsonParseError::GarbageAtEnd));
    return values.first();
}

QCoro::Task<> handleWindowsMessage(QJsonValue message, QPointer<DispatchHost> host,
                                   DispatchServices services)
{
    bool failed = false;
    QString failure;
    try {
        QJsonValue value = message;
        // A message may arrive as JSON text. It is decoded once, and text that decodes to another
        // string is then dropped by the object test below.
        if (value.isString())
            value = decodeJsonValue(value.toString());
        if (!value.isObject())
            co_return;
        const QJsonObject record = value.toObject();
        const QString type = dispatcherMemberText(record, QLatin1String("type"));

        if (type == QLatin1String("download")) {
            const QString path = co_await services.saveDownload(record);
            // The save can outlast the screen, so its path is shown only while the host exists and
            // is shown.
            if (!isShown(host))
                co_return;
            host->showNotice(QStringLiteral("Downloaded to ") + path);
            co_return;
        }

        const QString title = dispatcherTrim(dispatcherMemberText(record, QLatin1String("title")));

        if (type == QLatin1String("openExternalUrl")) {
            const QString address = dispatcherTrim(dispatcherMemberText(record, QLatin1String("url")));
            // The address is checked before the user is asked, so a rejected link never shows a
            // dialog.
            if (!isAllowedExternalUrl(address))
                co_return;
            if (!isShown(host))
                co_return;
            // A host destroyed while the dialog is open answers false, so nothing is opened.
            if (!co_await host->confirmExternalOpen(false, title))
                co_return;
            // This uses the same strict parse as the check above, so the address that is opened is
            // the one that passed it.
            co_await services.urlOpener->open(QUrl(address, QUrl::StrictMode));
            co_return;
        }

        if (type == QLatin1String("openExternalHtml")) {
            const QString html = dispatcherMemberText(record, QLatin1String("html"));
            // Only the blank test uses the trimmed text; the report receives the record with its
            // html unchanged.
            if (dispatcherTrim(html).isEmpty())
                co_return;
            if (!isShown(host))
                co_return;
            if (!co_await host->confirmExternalOpen(true, title))
                co_return;
            const QString reportPath = co_await services.saveReport(record);
            co_await services.openReport(reportPath);
            co_return;
        }
    } catch (const Failure &error) {
        // Failure is caught first so that its message() text is the one shown.
        failed = true;
        failure = error.message();
    } catch (const std::exception &error) {
        failed = true;
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        // Nothing may escape a dispatch: it runs unawaited from the page-message handler.
        failed = true;
        failure = QStringLiteral("An unexpected error occurred.");
    }

    // The notice is dropped when the screen is gone.
    if (failed && isShown(host))
        host->showNotice(QStringLiteral("Action failed: ") + failure);
}

} // namespace kelvra
