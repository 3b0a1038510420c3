#include "actions/external_url.h"

#include <QUrl>

namespace kelvra {

namespace {

// QUrl takes internationalised addresses and control characters in its stride; a URI holds
// printable ASCII only.
bool holdsOnlyUriCharacters(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

} // namespace

bool isAllowedExternalUrl(const QString &address)
{
    if (!holdsOnlyUriCharacters(address))
        return false;
    // StrictMode refuses what lenient parsing would silently repair (blanks, bad percent
    // escapes, characters outside the URI set), so only a real URI gets through.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace kelvra
