// cvtorv --console --verificar: the database against its version's schema,
// changing nothing.
#include <iostream>

#include "cli/console.h"
#include "engine/conferencia/verificacao.h"

namespace cli {

int verificar(engine::RunUi& ui, engine::DataModule1& dm) {
    engine::conferencia::Verificacao v;
    try {
        v = engine::conferencia::verifica(ui, dm);
    } catch (const std::exception& e) {
        std::cerr << "cvtorv: " << e.what() << std::endl;
        return 1;
    }
    std::cout << engine::conferencia::descreve(v) << "\n" << engine::conferencia::descreveFormato(v) << "\n";
    for (const auto& d : v.diferencas) std::cout << "  " << d << "\n";
    // After the summary, the whole difference of each source that differs.
    for (const auto& f : v.fontes) std::cout << "\n" << f << "\n";
    std::cout << std::flush;
    return v.diferencas.empty() ? 0 : 4;
}

}  // namespace cli
