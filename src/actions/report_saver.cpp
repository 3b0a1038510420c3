/*
 * Writes an external report's HTML into a per-user report folder under a name built from the title
 * and a clock stamp. The folder chain is created off the UI thread first; then the file is encoded
 * and written off that thread too, with reportFileName giving each attempt its name.
 */
#include "actions/report_saver.h"

#include "actions/content_coding.h"
#include "actions/text_rules.h"
#include "bridge/bridge_message.h"
#include "platform/file_system.h"
#include "platform/off_thread.h"

#include <QDir>

namespace kelvra {

namespace {

QString reportFileName(const QString &baseName, int attempt)
{
    if (attempt == 0)
        return baseName;
    // baseName always ends in ".html" (any letter case): the counter goes before it.
    const qsizetype suffix = baseName.size() - 5;
    // Attempt 1 gives "_2": "Sales_42.html" becomes "Sales_42_2.html".
    return baseName.left(suffix) + QLatin1Char('_') + QString::number(attempt + 1) + baseName.mid(suffix);
}

} // namespace

QCoro::Task<QString> saveWindowsReport(QJsonObject message, SaveContext context)
{
    const QString temporaryFolder = context.environment->temporaryFolder();
    const QString folder = co_await runOffThread([temporaryFolder] {
        createFolderPath(temporaryFolder);
        const QString productFolder = createPrivateFolder(temporaryFolder, QStringLiteral("Kelvra ERP"));
        return createPrivateFolder(productFolder, QStringLiteral("Reports"));
    });

    QString title = trimWhiteSpace(memberText(message, QStringLiteral("title")));
    const qint64 stamp = context.clock->nowMsecsSinceEpoch();
    if (title.isEmpty())
        title = QStringLiteral("Kelvra ERP Report");
    // safeReportName collapses runs of underscores, so the title "Q1__Sales" with stamp 42 gives
    // "Q1_Sales_42.html".
    const QString baseName = safeReportName(title + QLatin1Char('_') + QString::number(stamp));

    const QString html = memberText(message, QStringLiteral("html"));
    const QString path = co_await runOffThread([folder, html, baseName] {
        // The UTF-8 encoding runs here, on the worker thread, rather than on the UI thread.
        return writeFileUnderFreeName(folder, encodeUtf8(html),
                                      [&](int attempt) { return reportFileName(baseName, attempt); });
    });
    co_return QDir::toNativeSeparators(path);
}

} // namespace kelvra
