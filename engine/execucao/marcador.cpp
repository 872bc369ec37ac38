// The shutdown marker DESLIGA_TORV.QX that asks the host application to close.
#include "engine/execucao/conversao.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace engine {

void Conversao::desliga(bool liga) {
    const std::filesystem::path marca = dm_.dirExe + "DESLIGA_TORV.QX";
    std::error_code ec;
    if (liga) {
        if (std::filesystem::exists(marca, ec)) return;
        std::ofstream f(marca, std::ios::out | std::ios::trunc);
        if (!f) throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + marca.string());
        criouMarcador_ = true;
    } else {
        criouMarcador_ = false;
        if (std::filesystem::exists(marca, ec)) std::filesystem::remove(marca, ec);  // outcome not examined
    }
}

}  // namespace engine
