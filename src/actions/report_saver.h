#pragma once

#include "actions/save_context.h"

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelvra {

// Stores an external HTML message's `html`, unchanged and as UTF-8, in the report folder
// (<temporary folder>/Kelvra ERP/Reports, private to the user) under
// safeReportName(<trimmed title or "Kelvra ERP Report">_<stamp>), and completes with the file's
// full path (native separators). A name already taken gets "_2", "_3", ... before ".html";
// nothing is ever overwritten. Throws FileSystemError.
QCoro::Task<QString> saveWindowsReport(QJsonObject message, SaveContext context);

} // namespace kelvra
