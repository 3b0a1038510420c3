#pragma once

#include "actions/dispatch_host.h"
#include "platform/url_opener.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kelvra {

// The actions a bridge message can lead to, injected so that each branch can be tested alone.
struct DispatchServices {
    std::function<QCoro::Task<QString>(QJsonObject)> saveDownload; // gives the saved path
    std::function<QCoro::Task<QString>(QJsonObject)> saveReport;   // gives the report path
    std::shared_ptr<UrlOpener> urlOpener;
    std::function<QCoro::Task<>(QString)> openReport; // starts the opening program
};

// Acts on one page message: saves a download, or asks the user and then opens a link or a
// report. Never fails: a failure shows "Action failed: " and its text while the screen is
// shown. Callers start it without waiting, so messages are handled side by side.
QCoro::Task<> handleWindowsMessage(QJsonValue message, QPointer<DispatchHost> host,
                                   DispatchServices services);

// Decodes JSON text into any JSON value, top-level scalars included. Throws Failure with the
// parser's error text when the text is not JSON.
QJsonValue decodeJsonValue(const QString &text);

} // namespace kelvra
