#pragma once

// Reads a page of the demo app's feature folder, for loading into a bridge page harness.

#include <QFile>
#include <QString>

namespace kelvra::test {

inline QString demoFeaturePage(const QString &fileName)
{
    QFile file(QStringLiteral(KELVRA_SOURCE_DIR "/demo/features/") + fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("demo page %s is missing", qPrintable(fileName));
    }
    return QString::fromUtf8(file.readAll());
}

} // namespace kelvra::test
