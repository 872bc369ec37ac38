// Entry: the window, or the console front end for machines without a display
// and for scripted installs.
#include <QApplication>
#include <QMessageBox>

#include <cstdlib>
#include <iostream>
#include <string>

#include "cli/console.h"
#include "steps/catalogue.h"
#include "ui/principal.h"
#include "ui/traducao.h"

int main(int argc, char** argv) {
    // A catalogue with a missing or empty step must never reach a database.
    try {
        steps::catalogo();
    } catch (const std::exception& e) {
        std::cerr << "cvtorv: " << e.what() << std::endl;
        return 1;
    }
    const bool semTela = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM");
    if (argc > 1 || semTela) return cli::console(argc, argv);

    QApplication a(argc, argv);
    ui::carregaTraducoes(a);
    ui::TForm1 form1(cli::dirExecutavel(argv[0]));
    form1.show();
    return a.exec();
}
