#include "shell/shell_resources.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initAssetResources()
{
    Q_INIT_RESOURCE(assets);
}

namespace kelvra {

void ensureShellResources()
{
    initAssetResources();
}

} // namespace kelvra
