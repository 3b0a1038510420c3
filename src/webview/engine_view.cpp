/*
 * Builds the browser view around a given page and layers three overlay widgets on it: the find
 * bar, the download strip and the crash panel. Shortcuts, window.print() and the context menu are
 * routed through the methods here. Find requests go from the bar to the page, and the engine's
 * asynchronous match results come back to the bar. Download progress is read again each time the
 * shared download handler signals. Every resize, overlay change or new child widget ends in
 * placeOverlays, which keeps the overlays positioned and stacked above the page.
 */
#include "webview/engine_view.h"

#include "webview/engine_downloads.h"
#include "webview/find_bar.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineFindTextResult>

#include <array>

namespace kelvra {

namespace {

// The zoom levels that Ctrl+plus and Ctrl+minus step through.
constexpr std::array<qreal, 15> zoomLevels{0.25, 0.33, 0.5, 0.67, 0.75, 0.8, 0.9, 1.0,
                                           1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};

// Returns null when the dialog is cancelled; otherwise the caller owns the printer, which must
// outlive the asynchronous print job.
std::unique_ptr<QPrinter> askForPrinter(QWidget *parent)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return printer;
}

// Crashed and killed ends have their own text, while abnormal and normal ends share the exit-code
// text; showCrash never passes a normal end.
QString crashReason(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    switch (status) {
    case QWebEnginePage::CrashedTerminationStatus:
        return QStringLiteral("The page's process crashed.");
    case QWebEnginePage::KilledTerminationStatus:
        return QStringLiteral("The page's process was stopped by the system.");
    case QWebEnginePage::AbnormalTerminationStatus:
    case QWebEnginePage::NormalTerminationStatus:
        break;
    }
    return QStringLiteral("The page's process ended unexpectedly (exit code %1).").arg(exitCode);
}

// Removes leading separators, each separator that follows another, and a trailing one. Example:
// separator, A, separator, separator, B, separator becomes A, separator, B. The loop walks a copy
// of the action list, so removing entries during it is harmless.
void dropStraySeparators(QMenu *menu)
{
    QAction *previous = nullptr;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (action->isSeparator() && (!previous || previous->isSeparator())) {
            menu->removeAction(action);
            continue;
        }
        previous = action;
    }
    // Whether a separator is trailing is known only once the loop has passed every action.
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
}

} // namespace

// crashReason_ is created with crashPanel_ as its parent, so crashPanel_ must stay declared before
// crashReason_ in the class for this initializer order to hold.
EngineView::EngineView(QWebEnginePage *page, EngineDownloads *downloads, QWidget *parent)
    : QWebEngineView(parent), downloads_(downloads), printerChooser_(askForPrinter),
      findBar_(new FindBar(this)), downloadStrip_(new QLabel(this)), crashPanel_(new QWidget(this)),
      crashReason_(new QLabel(crashPanel_))
{
    setPage(page);

    findBar_->hide();
    connect(findBar_, &FindBar::findRequested, this, &EngineView::find);
    connect(findBar_, &FindBar::closeRequested, this, &EngineView::closeFindBar);

    downloadStrip_->setObjectName(QStringLiteral("downloadStrip"));
    downloadStrip_->setStyleSheet(QStringLiteral(
        "#downloadStrip { background: #071426; color: #ffffff; padding: 6px 12px; border-top-right-radius: 6px; }"));
    downloadStrip_->hide();
    // With no download handler the strip is never shown.
    if (downloads_)
        connect(downloads_, &EngineDownloads::progressChanged, this, &EngineView::showDownloadProgress);

    crashPanel_->setObjectName(QStringLiteral("crashPanel"));
    crashPanel_->setAutoFillBackground(true);
    crashPanel_->setStyleSheet(QStringLiteral(
        "#crashPanel { background: #ffffff; }"
        "#crashReason { color: rgba(0, 0, 0, 138); font-size: 14px; }"
        "#crashReload { background: palette(highlight); color: palette(highlighted-text); border: none;"
        " border-radius: 20px; padding: 10px 24px; font-size: 14px; font-weight: 600; }"));
    auto *heading = new QLabel(QStringLiteral("This page stopped working"), crashPanel_);
    heading->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    heading->setAlignment(Qt::AlignCenter);
    crashReason_->setObjectName(QStringLiteral("crashReason"));
    crashReason_->setAlignment(Qt::AlignCenter);
    crashReason_->setWordWrap(true);
    auto *reload = new QPushButton(QStringLiteral("Reload"), crashPanel_);
    reload->setObjectName(QStringLiteral("crashReload"));
    connect(reload, &QPushButton::clicked, this, [this] { triggerPageAction(QWebEnginePage::Reload); });
    auto *crashLayout = new QVBoxLayout(crashPanel_);
    crashLayout->setSpacing(16);
    crashLayout->addStretch();
    crashLayout->addWidget(heading);
    crashLayout->addWidget(crashReason_);
    crashLayout->addWidget(reload, 0, Qt::AlignCenter);
    crashLayout->addStretch();
    crashPanel_->hide();

    connect(page, &QWebEnginePage::renderProcessTerminated, this, &EngineView::showCrash);
    // A new load (Reload here or Refresh in the toolbar) brings up a new page process.
    connect(page, &QWebEnginePage::loadStarted, crashPanel_, &QWidget::hide);

    connect(this, &QWebEngineView::printRequested, this, &EngineView::printPage);
    // printer_ stays set from printPage until this point, which also turns away a second print
    // request in the meantime.
    connect(this, &QWebEngineView::printFinished, this, [this] {
        // The engine may still hold the printer while it emits; let go of it afterwards.
        QTimer::singleShot(0, this, [this] { printer_.reset(); });
    });

    addShortcuts();
}

EngineView::~EngineView() = default;

void EngineView::addShortcuts()
{
    // WidgetWithChildrenShortcut makes the keys work while focus is in the page or the find bar,
    // but not elsewhere in the window; the shortcut is returned so that Escape can be switched on
    // and off.
    const auto add = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
        return shortcut;
    };
    const auto reload = [this] { triggerPageAction(QWebEnginePage::Reload); };
    add(QKeySequence(Qt::Key_F5), reload);
    add(QKeySequence(Qt::CTRL | Qt::Key_R), reload);
    add(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { triggerPageAction(QWebEnginePage::Back); });
    // Ctrl+= is bound too, because on common layouts plus is the shifted equals key.
    add(QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] { zoomIn(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] { zoomOut(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { resetZoom(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printPage(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { openFindBar(); });
    // Escape belongs to the page unless the find bar is open.
    QShortcut *escape = add(QKeySequence(Qt::Key_Escape), [this] { closeFindBar(); });
    // Stays disabled until openFindBar enables it, so that otherwise Escape reaches the page.
    escape->setEnabled(false);
    escapeShortcut_ = escape;
}

void EngineView::printPage()
{
    if (printer_)
        return;
    QPointer<EngineView> self(this);
    // A chooser set through setPrinterChooser replaces the dialog; a null result means the user
    // cancelled.
    std::unique_ptr<QPrinter> printer = printerChooser_(this);
    // The system dialog runs its own event loop, in which the view may have gone.
    if (!self || !printer)
        return;
    // The printer is kept as a member because print() returns before printing ends; printFinished
    // releases it.
    printer_ = std::move(printer);
    print(printer_.get());
}

void EngineView::openFindBar()
{
    findBar_->show();
    escapeShortcut_->setEnabled(true);
    placeOverlays();
    findBar_->input()->setFocus(Qt::ShortcutFocusReason);
    findBar_->input()->selectAll();
    // Reopening the bar with earlier text repeats the search, which restores the highlight and the
    // match count.
    if (!findBar_->text().isEmpty())
        find(findBar_->text(), false);
}

void EngineView::closeFindBar()
{
    if (findBar_->isHidden())
        return;
    findBar_->hide();
    escapeShortcut_->setEnabled(false);
    // Searching for empty text clears the page's highlight.
    page()->findText(QString());
    setFocus(Qt::OtherFocusReason);
}

void EngineView::find(const QString &text, bool backward)
{
    // The result callback runs later, when the engine answers, so it checks that the bar still
    // exists.
    const QPointer<FindBar> bar = findBar_;
    page()->findText(text, backward ? QWebEnginePage::FindBackward : QWebEnginePage::FindFlags(),
                     [bar](const QWebEngineFindTextResult &result) {
                         if (bar)
                             bar->showMatches(result.activeMatch(), result.numberOfMatches());
                     });
}

void EngineView::zoomIn()
{
    const qreal current = zoomFactor();
    for (const qreal level : zoomLevels) {
        if (level > current + 0.001) {
            setZoomFactor(level);
            return;
        }
    }
}

// Mirror of zoomIn, searching from the top: 1.0 goes to 0.9, and at 0.25 nothing changes.
void EngineView::zoomOut()
{
    const qreal current = zoomFactor();
    for (auto level = zoomLevels.rbegin(); level != zoomLevels.rend(); ++level) {
        if (*level < current - 0.001) {
            setZoomFactor(*level);
            return;
        }
    }
}

void EngineView::resetZoom()
{
    setZoomFactor(1.0);
}

QString EngineView::crashText() const
{
    return crashPanel_->isVisible() ? crashReason_->text() : QString();
}

void EngineView::showDownloadProgress()
{
    // An empty text, when no download is active or no handler is set, hides the strip.
    const QString text = downloads_ ? downloads_->progressText() : QString();
    downloadStrip_->setText(text);
    downloadStrip_->setVisible(!text.isEmpty());
    placeOverlays();
}

void EngineView::showCrash(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    // A normal end of the page process shows nothing. Otherwise the panel stays up until the next
    // load hides it.
    if (status == QWebEnginePage::NormalTerminationStatus)
        return;
    crashReason_->setText(crashReason(status, exitCode) + QStringLiteral(" Reload the page to continue."));
    crashPanel_->show();
    placeOverlays();
}

void EngineView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    // The shell opens no further windows, so entries that would are left out.
    const QList<QAction *> windowOpeners{
        pageAction(QWebEnginePage::OpenLinkInNewWindow), pageAction(QWebEnginePage::OpenLinkInNewTab),
        pageAction(QWebEnginePage::OpenLinkInNewBackgroundTab), pageAction(QWebEnginePage::ViewSource),
        pageAction(QWebEnginePage::InspectElement)};
    for (QAction *action : windowOpeners)
        menu->removeAction(action);
    dropStraySeparators(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // An empty menu would never open and so never close, so delete-on-close would never free it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

void EngineView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    placeOverlays();
}

void EngineView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    // The engine adds a new page surface after a crash; the overlays stay above it.
    if (event->added())
        QTimer::singleShot(0, this, [this] { placeOverlays(); });
}

// The crash panel covers the whole view. The find bar sits 8 pixels from the top and 16 from the
// right, narrowed to the view's width. The strip sits at the bottom left. Example: a width of 600
// and a bar hint of 400 give x 184; a width of 300 gives x 0 and a bar width of 300. Raising in
// this order leaves the find bar on top, then the strip, then the crash panel.
void EngineView::placeOverlays()
{
    crashPanel_->setGeometry(rect());
    const QSize barSize = findBar_->sizeHint();
    findBar_->setGeometry(qMax(0, width() - barSize.width() - 16), 8, qMin(barSize.width(), width()), barSize.height());
    const QSize stripSize = downloadStrip_->sizeHint();
    downloadStrip_->setGeometry(0, qMax(0, height() - stripSize.height()), qMin(stripSize.width(), width()),
                                stripSize.height());
    crashPanel_->raise();
    downloadStrip_->raise();
    findBar_->raise();
}

} // namespace kelvra
