#pragma once

#include "platform/url_opener.h"

#include <QList>
#include <QString>

namespace kelvra {

// Records every address it is asked to open; answers as set, or fails with a given text.
class RecordingUrlOpener final : public UrlOpener {
public:
    QCoro::Task<bool> open(QUrl address) override;

    QList<QUrl> opened;
    bool answer = true;
    QString failureText;
};

} // namespace kelvra
