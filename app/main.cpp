// Entry: the window, or the console front end for machines without a display
// and for scripted installs.
#include <QApplication>

#include <cstdlib>
#include <iostream>
#include <string>

#include "cli/console.h"
#include "cli/opcoes.h"
#include "engine/execucao/encerramento.h"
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
    const cli::Leitura leitura = cli::leOpcoes(argc, argv);
    if (leitura.saida) return *leitura.saida;
    const cli::Opcoes& opcoes = leitura.opcoes;
    const std::string dirExe = cli::dirExecutavel(argv[0]);

    const bool semTela = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM");
    // Once the run has said how it ended, the process ends with its status
    // whatever the libraries' exit handlers would do (see engine/encerramento.h).
    if (opcoes.console || semTela) engine::encerraProcesso(cli::console(opcoes, dirExe));

    QApplication a(argc, argv);
    ui::carregaTraducoes(a);
    ui::TForm1 form1(std::string{});
    form1.show();
    form1.comecaEm(opcoes.dir, dirExe);
    // Every run has closed its connections when it ended.
    engine::encerraProcesso(a.exec());
}
