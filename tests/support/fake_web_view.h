#pragma once

#include "webview/web_view.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace kelvra {

// A WebView for tests. Every operation records its call and then, as set per operation, succeeds,
// fails with a given text, or hangs until released. The streams are fed by hand.
class FakeWebView : public WebView {
    Q_OBJECT

public:
    enum class Op { Initialize, SetBackgroundColor, SetPopupWindowPolicy, AddDocumentScript, Load, Reload, GoBack, Dispose };
    Q_ENUM(Op)

    explicit FakeWebView(QObject *parent = nullptr);
    ~FakeWebView() override;

    void succeed(Op op);
    void fail(Op op, const QString &failureText);
    void hang(Op op);
    // Ends every call of op that hangs: successfully, or with a failure when a text is given.
    // Later calls follow what was set for op.
    void release(Op op, const QString &failureText = {});
    int hangingCount(Op op) const { return hanging_.value(op); }

    QList<Op> calls() const { return calls_; }
    int callCount(Op op) const { return static_cast<int>(calls_.count(op)); }
    // Calls that ran to completion without a failure.
    int completedCount(Op op) const { return completed_.value(op); }
    QList<QString> scripts() const { return scripts_; }
    QList<QUrl> loadedAddresses() const { return loaded_; }
    QColor backgroundColor() const { return background_; }
    int popupWindowPolicy() const { return popupPolicy_; }

    // The page side.
    void postMessage(const QJsonValue &value, const QUrl &source);
    void postMessageError(const QString &error);
    void reportState(LoadingState state) { reportLoadingState(state); }

    QWidget *element() const { return element_; }

Q_SIGNALS:
    void released(kelvra::FakeWebView::Op op);

protected:
    QCoro::Task<> doInitialize() override;
    QCoro::Task<> doSetBackgroundColor(QColor color) override;
    QCoro::Task<> doSetPopupWindowPolicy(int policy) override;
    QCoro::Task<QString> doAddDocumentScript(QString script) override;
    QCoro::Task<> doLoad(QUrl address) override;
    QCoro::Task<> doReload() override;
    QCoro::Task<> doGoBack() override;
    QCoro::Task<> doDispose() override;
    QWidget *doViewElement() const override { return element_; }

private:
    enum class Mode { Succeed, Fail, Hang };
    struct Behaviour {
        Mode mode = Mode::Succeed;
        QString failureText;
    };

    QCoro::Task<> perform(Op op);

    QHash<Op, Behaviour> behaviour_;
    QHash<Op, QString> releaseFailure_;
    QHash<Op, int> hanging_;
    QHash<Op, int> completed_;
    QList<Op> calls_;
    QList<QString> scripts_;
    QList<QUrl> loaded_;
    QColor background_;
    int popupPolicy_ = -1;
    QPointer<QWidget> element_;
};

} // namespace kelvra
