#pragma once

#include <QString>

#include <QCoro/QCoroTask>

namespace kelvra {

// Opens a stored report with the desktop's program for HTML files.
class ReportOpener {
public:
    virtual ~ReportOpener() = default;
    // Completes once the program has started; throws Failure when it cannot be started.
    virtual QCoro::Task<> open(QString path) = 0;
};

// Starts rundll32.exe (from the system folder) on Windows and xdg-open (looked up on PATH at
// call time) elsewhere, directly and never through a shell, with the path as one argument.
// It neither waits for the program to end nor reads its output.
class ProcessReportOpener final : public ReportOpener {
public:
    QCoro::Task<> open(QString path) override;
};

} // namespace kelvra
