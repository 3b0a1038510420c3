#include "shell/material_icons.h"

#include "shell/shell_resources.h"

#include <QFontDatabase>
#include <QStringList>

namespace kelvra {

namespace {

QString registeredIconFamily()
{
    // Registering the same file twice would add a second family entry, so it happens once.
    static const QString family = [] {
        ensureShellResources();
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}

} // namespace

QFont materialIconFont(int pixelSize)
{
    QFont font(registeredIconFamily());
    font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

} // namespace kelvra
