// Build tool: the schema of every version 0..45 as an undisturbed run leaves
// it, built once on the embedded engine and written as a C++ source that the
// program carries (see engine/conferencia/referencia.h). Version 0 is written
// whole, each later one as what changed from the one before. The file is
// rewritten only when its text changes.
//   cvtorv_gera_esquemas OUT.cpp
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "engine/conferencia/construcao.h"
#include "steps/catalogue.h"

namespace {

std::string literal(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (u < 0x20 || u == 0x7f) {
            char b[8];
            std::snprintf(b, sizeof b, "\\%03o", u);
            r += b;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

void objeto(std::vector<std::string>& linhas, const std::string& nome, const engine::conferencia::Atributos& a) {
    engine::conferencia::Esquema um;
    um.objetos[nome] = a;
    std::istringstream in(engine::conferencia::serializa(um));
    for (std::string l; std::getline(in, l);) linhas.push_back(l);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "uso: cvtorv_gera_esquemas SAIDA.cpp\n";
        return 2;
    }
    try {
        std::vector<int> versoes;
        for (int v = 0; v <= steps::kUltimaVersao; ++v) versoes.push_back(v);
        const auto esquemas = engine::conferencia::constroi(versoes);
        std::vector<std::string> linhas;
        const engine::conferencia::Esquema* antes = nullptr;
        for (const auto& [v, e] : esquemas) {
            linhas.push_back("V " + std::to_string(v));
            if (antes)
                for (const auto& [nome, a] : antes->objetos)
                    if (!e.objetos.count(nome)) linhas.push_back("R " + nome);
            for (const auto& [nome, a] : e.objetos) {
                if (antes) {
                    const auto it = antes->objetos.find(nome);
                    if (it != antes->objetos.end() && it->second == a) continue;
                }
                objeto(linhas, nome, a);
            }
            antes = &e;
        }
        std::string texto =
            "// Generated at build time by cvtorv_gera_esquemas; do not edit.\n"
            "namespace engine::conferencia {\n"
            "extern const char* const kEsquemasPorVersao[];\n"
            "const char* const kEsquemasPorVersao[] = {\n";
        for (const auto& l : linhas) texto += literal(l) + ",\n";
        texto += "nullptr};\nconst char* const* esquemasGerados() { return kEsquemasPorVersao; }\n}\n";
        {
            std::ifstream velho(argv[1], std::ios::binary);
            std::stringstream s;
            s << velho.rdbuf();
            if (velho && s.str() == texto) return 0;
        }
        const std::string tmp = std::string(argv[1]) + ".tmp";
        std::ofstream(tmp, std::ios::binary | std::ios::trunc) << texto;
        if (std::rename(tmp.c_str(), argv[1]) != 0) {
            std::cerr << "cvtorv_gera_esquemas: não foi possível gravar " << argv[1] << "\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "cvtorv_gera_esquemas: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
