#include "app/kelvra_erp_app.h"
#include "app/qt_display_query.h"
#include "app/qt_window_control.h"
#include "app/start_up.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <exception>

int main(int argc, char *argv[])
{
    // The web engine shares OpenGL contexts between its views; Qt wants this before the app.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kelvra-erp"));
    QApplication::setOrganizationName(QStringLiteral("Kelvra"));

    QWidget window;
    const kelvra::KelvraErpApp root{QUrl(QStringLiteral(KELVRA_START_URL))};
    try {
        QCoro::waitFor(kelvra::runStartUp(std::make_shared<kelvra::QtWindowControl>(&window),
                                          std::make_shared<kelvra::QtDisplayQuery>(),
                                          [&] { root.build(window); }));
    } catch (const std::exception &failure) {
        // Start-up stops at a failed window or display request, and then no root is built.
        std::fprintf(stderr, "Kelvra ERP could not start: %s\n", failure.what());
        return 1;
    }
    return QApplication::exec();
}
