// The application launched as the executable launches it (same process set-up, launch gate,
// assembly and answer to later launches), which also says on standard output what its main
// window goes through: "shown" at its first frame, "minimized" once it has minimized it itself,
// as a person would, and "active" or "inactive" as the desktop hands it the focus or takes it.
//
//   zuv-launch-child
#include "app/shell/ApplicationAssembly.h"

#include <QApplication>
#include <QQuickWindow>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QQuickWindow *mainWindow()
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->objectName() == QLatin1String("mainWindow"))
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

} // namespace

int main(int argc, char *argv[])
{
    return ApplicationAssembly::runAsExecutable(argc, argv, [](ApplicationAssembly &) {
        QQuickWindow *window = mainWindow();
        if (!window) {
            say("no main window");
            return 1;
        }
        QObject::connect(window, &QWindow::activeChanged, window,
                         [window] { say(window->isActive() ? "active" : "inactive"); });
        auto shown = std::make_shared<QMetaObject::Connection>();
        *shown = QObject::connect(window, &QQuickWindow::frameSwapped, window, [window, shown] {
            QObject::disconnect(*shown);
            say("shown");
            window->showMinimized();
            say("minimized");
        });
        say("launched");
        return QApplication::exec();
    });
}
