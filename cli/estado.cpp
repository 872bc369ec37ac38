// cvtorv --console --estado: where the database stands, changing nothing.
#include <iostream>

#include "cli/console.h"
#include "engine/verificacoes/estado.h"
#include "steps/catalogue.h"

namespace cli {

// Reads the whole state once through engine::leEstado. Any std::exception, such as a database that
// will not open, goes to standard error with the "cvtorv:" prefix and gives exit status 1 before
// anything is printed.
int estado(engine::RunUi& ui, engine::DataModule1& dm) {
    engine::Estado e;
    try {
        e = engine::leEstado(ui, dm);
    } catch (const std::exception& ex) {
        std::cerr << "cvtorv: " << ex.what() << std::endl;
        return 1;
    }
    std::cout << "Banco de dados: " << e.banco << "\n"
              << "Servidor: " << (e.servidor.empty() ? "(motor embutido)" : e.servidor)
              << (e.versaoServidor.empty() ? "" : ", Firebird " + e.versaoServidor) << "\n";
    if (!e.formato.empty()) std::cout << "Formato do arquivo: " << e.formato << "\n";
    // With no engine to open the file, only the database and server lines are printed, then the
    // reason on standard error with status 1. Standard output is flushed first so the two streams
    // come out in order on a shared terminal.
    if (!e.semMotor.empty()) {
        std::cout << std::flush;
        std::cerr << "cvtorv: " << e.semMotor << "." << std::endl;
        return 1;
    }
    // A database in use or out of use prints just that line and ends with 0, without the version
    // or the pending steps.
    if (!e.emUso.empty()) {
        std::cout << "Em uso: " << e.emUso << "\n" << std::flush;
        return 0;
    }
    if (!e.foraDeUso.empty()) {
        std::cout << "Fora de uso: " << e.foraDeUso << ".\n" << std::flush;
        return 0;
    }
    std::cout << "Versão gravada: " << e.versao << " (o programa leva a " << steps::kUltimaVersao << ")\n";
    if (e.pendentes.empty()) {
        std::cout << "Passos a aplicar: nenhum\n";
    } else {
        std::cout << "Passos a aplicar (" << e.pendentes.size() << "):";
        for (int n : e.pendentes) std::cout << ' ' << n;
        std::cout << "\n";
    }
    if (!e.pendente.empty()) std::cout << "Pendente: " << e.pendente << ".\n";
    // The count of other connections is printed first, then one described line for each of them.
    std::cout << "Outras conexões: " << (e.outras.empty() ? "nenhuma" : std::to_string(e.outras.size())) << "\n";
    for (const auto& c : e.outras) std::cout << "  " << engine::descreve(c) << "\n";
    std::cout << std::flush;
    return 0;
}

}  // namespace cli
