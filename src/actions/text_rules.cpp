/*
 * Text rules for names taken from page messages: a trim over a fixed white-space set, and
 * file-name cleaning that report names build on.
 */
#include "actions/text_rules.h"

namespace kelvra {

namespace {

bool isWhiteSpace(char16_t unit)
{
    switch (unit) {
    case 0x0020: case 0x0085: case 0x00A0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return (unit >= 0x0009 && unit <= 0x000D) || (unit >= 0x2000 && unit <= 0x200A);
    }
}

bool isForbiddenInFileName(char16_t unit)
{
    switch (unit) {
    case u'<': case u'>': case u':': case u'"': case u'/': case u'\\': case u'|': case u'?': case u'*':
        return true;
    default:
        // Code units up to U+001F cover all C0 controls, tab and line breaks included.
        return unit <= 0x001F;
    }
}

} // namespace

QString trimWhiteSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin).unicode()))
        ++begin;
    while (end > begin && isWhiteSpace(text.at(end - 1).unicode()))
        --end;
    return text.mid(begin, end - begin);
}

QString safeFileName(const QString &name)
{
    QString replaced = name;
    for (QChar &unit : replaced) {
        if (isForbiddenInFileName(unit.unicode()))
            unit = QLatin1Char('_');
    }
    // Replacing comes before trimming, so a tab, being a control, becomes "_" and is kept:
    // "\tplan.txt" gives "_plan.txt".
    QString trimmed = trimWhiteSpace(replaced);
    if (trimmed.isEmpty())
        return QStringLiteral("download.bin");
    return trimmed;
}

QString safeReportName(const QString &name)
{
    const QString safe = safeFileName(name);
    QString collapsed;
    // The extra five leave room for a possibly appended ".html".
    collapsed.reserve(safe.size() + 5);
    for (const QChar unit : safe) {
        if (unit == QLatin1Char('_') && collapsed.endsWith(QLatin1Char('_')))
            continue;
        collapsed.append(unit);
    }
    // The test ignores letter case: "Q.HTML" stays as it is, while "Q.htm" gets ".html" appended.
    if (collapsed.toLower().endsWith(QLatin1String(".html")))
        return collapsed;
    return collapsed + QLatin1String(".html");
}

} // namespace kelvra
