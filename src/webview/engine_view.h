#pragma once

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QShortcut;

namespace kelvra {

class EngineDownloads;
class FindBar;

// The view element: the page, plus what an embedded browser gives by itself. Keys (F5 and
// Ctrl+R reload, Alt+Left back, Ctrl+plus/minus/0 zoom, Ctrl+P print, Ctrl+F find, Escape closes
// the find bar), window.print() through the system print dialog, the page's context menu without
// entries that would open windows, a strip with the progress of the engine's own downloads, and
// a panel with a Reload button when the page's process has died.
class EngineView : public QWebEngineView {
    Q_OBJECT

public:
    // Gives the printer to print on, or nullptr when the user cancelled; the default asks with
    // the system print dialog.
    using PrinterChooser = std::function<std::unique_ptr<QPrinter>(QWidget *parent)>;

    EngineView(QWebEnginePage *page, EngineDownloads *downloads, QWidget *parent = nullptr);
    ~EngineView() override;

    void setPrinterChooser(PrinterChooser chooser) { printerChooser_ = std::move(chooser); }

    // Prints the page on a chosen printer; a request while one is printing is ignored.
    void printPage();
    void openFindBar();
    void closeFindBar();
    void zoomIn();
    void zoomOut();
    void resetZoom();

    FindBar *findBar() const { return findBar_; }
    QLabel *downloadStrip() const { return downloadStrip_; }
    QWidget *crashPanel() const { return crashPanel_; }
    QString crashText() const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    void addShortcuts();
    void find(const QString &text, bool backward);
    void showDownloadProgress();
    void showCrash(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void placeOverlays();

    QPointer<EngineDownloads> downloads_;
    PrinterChooser printerChooser_;
    std::unique_ptr<QPrinter> printer_;
    FindBar *findBar_;
    QLabel *downloadStrip_;
    QWidget *crashPanel_;
    QLabel *crashReason_;
    QShortcut *escapeShortcut_ = nullptr;
};

} // namespace kelvra
