#include "shell/AboutBox.h"
#include "shell/StartUp.h"

#include <QApplication>
#include <QIcon>

#include <string>
#include <vector>

int main(int argc, char **argv) {
    // Taken before the application object, which removes the options it knows itself.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvel"));
    QApplication::setDesktopFileName(QStringLiteral("tarvel"));
    QApplication::setWindowIcon(QIcon(AboutBitmap()));
    return RunTarvel(arguments);
}
