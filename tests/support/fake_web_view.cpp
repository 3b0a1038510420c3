/*
 * Each do* hook runs through perform, which logs the call in calls_ and then succeeds, throws
 * Failure, or suspends until released, as set for that op. A hook stores its argument (script,
 * address, colour, policy) only after perform returns, so a failed or still-hanging call leaves
 * calls_ changed but no stored value and no completed count. release stores the failure text for
 * the op and emits released, which wakes every suspended perform. Page messages and errors go
 * straight to the base class's delivery methods.
 */
#include "support/fake_web_view.h"

#include "platform/failure.h"

#include <QCoro/QCoroSignal>

namespace kelvra {

FakeWebView::FakeWebView(QObject *parent) : WebView(parent), element_(new QWidget)
{
    element_->setObjectName(QStringLiteral("fakeViewElement"));
    element_->setAutoFillBackground(true);
}

FakeWebView::~FakeWebView()
{
    // element_ is created without a parent, so it is deleted here; if it is already gone the
    // QPointer gives null and the delete does nothing.
    delete element_.data();
}

void FakeWebView::succeed(Op op)
{
    behaviour_[op] = {Mode::Succeed, {}};
}

void FakeWebView::fail(Op op, const QString &failureText)
{
    behaviour_[op] = {Mode::Fail, failureText};
}

void FakeWebView::hang(Op op)
{
    behaviour_[op] = {Mode::Hang, {}};
}

void FakeWebView::release(Op op, const QString &failureText)
{
    releaseFailure_[op] = failureText;
    Q_EMIT released(op);
}

QCoro::Task<> FakeWebView::perform(Op op)
{
    calls_.append(op);
    // An op with nothing set gets a default Behaviour, whose mode is Succeed.
    const Behaviour behaviour = behaviour_.value(op);
    if (behaviour.mode == Mode::Fail)
        throw Failure(behaviour.failureText);
    if (behaviour.mode == Mode::Hang) {
        ++hanging_[op];
        for (;;) {
            // Every released emission wakes every hanging call, whatever its op; calls for other
            // ops compare and wait again.
            const Op releasedOp = co_await qCoro(this, &FakeWebView::released);
            if (releasedOp == op)
                break;
        }
        --hanging_[op];
        // The text stays stored for the op, so later hangs of it end the same way until release is
        // called with another text; an empty text ends the call successfully.
        const QString failureText = releaseFailure_.value(op);
        if (!failureText.isEmpty())
            throw Failure(failureText);
    }
    ++completed_[op];
}

QCoro::Task<> FakeWebView::doInitialize()
{
    co_await perform(Op::Initialize);
}

QCoro::Task<> FakeWebView::doSetBackgroundColor(QColor color)
{
    co_await perform(Op::SetBackgroundColor);
    background_ = color;
}

QCoro::Task<> FakeWebView::doSetPopupWindowPolicy(int policy)
{
    co_await perform(Op::SetPopupWindowPolicy);
    popupPolicy_ = policy;
}

QCoro::Task<QString> FakeWebView::doAddDocumentScript(QString script)
{
    co_await perform(Op::AddDocumentScript);
    scripts_.append(script);
    // Ids follow the count after appending: the first script gives "script-1", the second
    // "script-2".
    co_return QStringLiteral("script-%1").arg(scripts_.size());
}

QCoro::Task<> FakeWebView::doLoad(QUrl address)
{
    co_await perform(Op::Load);
    loaded_.append(address);
}

QCoro::Task<> FakeWebView::doReload()
{
    co_await perform(Op::Reload);
}

QCoro::Task<> FakeWebView::doGoBack()
{
    co_await perform(Op::GoBack);
}

QCoro::Task<> FakeWebView::doDispose()
{
    co_await perform(Op::Dispose);
}

void FakeWebView::postMessage(const QJsonValue &value, const QUrl &source)
{
    deliverPageMessage(PageMessage{value, source});
}

void FakeWebView::postMessageError(const QString &error)
{
    deliverPageMessageError(error);
}

} // namespace kelvra
