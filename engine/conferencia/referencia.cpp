#include "engine/conferencia/referencia.h"

#include <map>
#include <stdexcept>

#include "steps/catalogue.h"

namespace engine::conferencia {

// Defined by the source generated at build time, which the program and the
// tests link; weak, so that the build tool that generates it links without it.
const char* const* esquemasGerados() __attribute__((weak));

namespace {

// "V n" starts a version; "R obj" removes an object of the one before; the
// object lines that follow replace or add whole objects.
std::map<int, Esquema> decodifica() {
    std::map<int, Esquema> out;
    if (!esquemasGerados) return out;
    Esquema atual;
    int versao = -1;
    std::string bloco;
    const auto fecha = [&] {
        if (versao < 0) return;
        for (auto& [nome, a] : desserializa(bloco).objetos) atual.objetos[nome] = std::move(a);
        out[versao] = atual;
        bloco.clear();
    };
    for (const char* const* l = esquemasGerados(); *l; ++l) {
        const std::string linha = *l;
        if (linha.rfind("V ", 0) == 0) {
            fecha();
            versao = std::stoi(linha.substr(2));
        } else if (linha.rfind("R ", 0) == 0) {
            atual.objetos.erase(linha.substr(2));
        } else {
            bloco += linha + "\n";
        }
    }
    fecha();
    return out;
}

const std::map<int, Esquema>& todas() {
    static const std::map<int, Esquema> t = decodifica();
    return t;
}

}  // namespace

bool temReferencia() { return !todas().empty(); }

const Esquema& esperado(int versao) {
    if (versao < 0 || versao > steps::kUltimaVersao)
        throw std::out_of_range("não há esquema da versão " + std::to_string(versao));
    const auto& t = todas();
    const auto it = t.find(versao);
    if (it == t.end()) throw std::runtime_error("este programa não traz o esquema da versão " + std::to_string(versao));
    return it->second;
}

}  // namespace engine::conferencia
