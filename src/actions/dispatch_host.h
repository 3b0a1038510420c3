#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

namespace kelvra {

// What the message dispatcher needs from the shell screen. The dispatcher holds it through a
// QPointer and treats a destroyed host as a screen that is no longer shown.
class DispatchHost : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether the screen is still part of the window's user interface.
    virtual bool isStillShown() const = 0;
    // Shows the confirmation over the screen and answers true only for "Open browser". Must
    // complete (with false) even when the host is destroyed while the dialog is open.
    virtual QCoro::Task<bool> confirmExternalOpen(bool isReport, QString title) = 0;
    virtual void showNotice(const QString &text) = 0;
};

} // namespace kelvra
