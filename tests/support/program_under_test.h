#pragma once

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QTemporaryDir>

namespace kelvra::test {

// The built kelvra-erp program, started on the current X display with a temporary profile
// (HOME) and temporary folder (TMPDIR), and looked at through X11 tools.
class ProgramUnderTest {
public:
    ProgramUnderTest();
    ~ProgramUnderTest();

    // Folders the program sees as the user's profile and the system's temporary folder.
    QString profileFolder() const { return profile_.path(); }
    QString temporaryFolder() const { return temp_.path(); }
    // A folder put first on PATH, for stub programs such as xdg-open.
    QString stubFolder() const { return stubs_.path(); }

    // Writes an executable stub that appends each of its arguments as one line to a log file.
    QString addRecordingStub(const QString &name);

    bool start();
    // The X window id of the visible main window, or 0 when none shows up in time.
    QString waitForWindow(int timeoutMs = 30000);
    QRect geometry(const QString &window) const;
    QString normalHints(const QString &window) const;
    QImage screenshot(const QString &window) const;
    // Clicks at a position relative to the window's top-left corner, with the real X pointer.
    void click(const QString &window, QPoint position) const;
    void key(const QString &window, const QString &keys) const;
    // Presses keys (space-separated xdotool names, e.g. "Tab Return") as the keyboard would.
    void pressKeys(const QString &window, const QString &keys) const;

    QProcess &process() { return process_; }
    QString output();

private:
    static QString run(const QString &program, const QStringList &arguments, int timeoutMs = 30000);

    QTemporaryDir profile_;
    QTemporaryDir temp_;
    QTemporaryDir stubs_;
    QProcess process_;
};

} // namespace kelvra::test
