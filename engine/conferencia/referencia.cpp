// The schemas of every version, as the program carries them.
#include "engine/conferencia/referencia.h"

#include <map>
#include <mutex>
#include <stdexcept>

#include "steps/catalogue.h"

namespace engine::conferencia {

// Defined by the source generated at build time, which the program and the
// tests link; weak, so that the build tool that generates it links without it.
const char* const* esquemasGerados() __attribute__((weak));

namespace {

// "V n" starts a version; "R obj" removes an object of the one before; the
// object lines that follow replace or add whole objects. Only the versions up
// to the one asked for are read.
Esquema decodifica(int ate) {
    Esquema atual;
    std::string bloco;
    const auto aplica = [&] {
        for (auto& [nome, a] : desserializa(bloco).objetos) atual.objetos[nome] = std::move(a);
        bloco.clear();
    };
    int achada = -1;
    for (const char* const* l = esquemasGerados(); *l; ++l) {
        const std::string linha = *l;
        if (linha.rfind("V ", 0) == 0) {
            aplica();
            const int v = std::stoi(linha.substr(2));
            if (v > ate) break;
            achada = v;
        } else if (linha.rfind("R ", 0) == 0) {
            atual.objetos.erase(linha.substr(2));
        } else {
            bloco += linha + "\n";
        }
    }
    aplica();
    if (achada != ate) throw std::runtime_error("este programa não traz o esquema da versão " + std::to_string(ate));
    return atual;
}

}  // namespace

bool temReferencia() { return esquemasGerados && *esquemasGerados(); }

const Esquema& esperado(int versao) {
    if (versao < 0 || versao > steps::kUltimaVersao)
        throw std::out_of_range("não há esquema da versão " + std::to_string(versao));
    if (!temReferencia()) throw std::runtime_error("este programa não traz os esquemas das versões");
    static std::mutex m;
    static std::map<int, Esquema> lidas;
    const std::lock_guard<std::mutex> trava(m);
    auto it = lidas.find(versao);
    if (it == lidas.end()) it = lidas.emplace(versao, decodifica(versao)).first;
    return it->second;
}

}  // namespace engine::conferencia
