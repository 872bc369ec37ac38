// Entry: the window, or the console front end for machines without a display
// and for scripted installs.
#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <string>

#include "app/console.h"
#include "ui/principal.h"

int main(int argc, char** argv) {
    const bool semTela = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") &&
                         !std::getenv("QT_QPA_PLATFORM");
    if (argc > 1 || semTela) return app::console(argc, argv);

    QApplication a(argc, argv);
    ui::TForm1 form1(app::dirExecutavel(argv[0]));
    form1.show();
    return a.exec();
}
