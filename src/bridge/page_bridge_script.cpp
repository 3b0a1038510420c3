#include "bridge/page_bridge_script.h"

#include "platform/failure.h"

#include <QFile>

// The scripts live in a static library, where nothing would otherwise pull their resource in.
static void initBridgeScriptResources()
{
    Q_INIT_RESOURCE(bridge_scripts);
}

namespace kelvra {

namespace {

QString readBridgeResource(const QString &name)
{
    QFile file(QStringLiteral(":/bridge/") + name);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("The page bridge script %1 is missing from the program.").arg(name));
    return QString::fromUtf8(file.readAll());
}

QString assemblePageBridgeScript()
{
    initBridgeScriptResources();
    return readBridgeResource(QStringLiteral("shim_prelude.js"))
        + readBridgeResource(QStringLiteral("download_bridge.js"))
        + readBridgeResource(QStringLiteral("external_browser_bridge.js"));
}

} // namespace

QString pageBridgeScript()
{
    // The texts are constants of the program, so they are joined once per run.
    static const QString script = assemblePageBridgeScript();
    return script;
}

} // namespace kelvra
