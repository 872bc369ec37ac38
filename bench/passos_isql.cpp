// Prints the statements of steps 1 to 45 as an isql-fb script, in the order a
// run sends them, for timing isql-fb on the same work: every statement is
// sent unguarded; a statement with another way to its end state (a direct
// system-table write, a NOT NULL over rows) is followed by that way, as the
// run does when the server refuses it; a replaced key drops the old one first.
// The flow question is answered 0 (no flow rows). The statements that go to
// the security database are printed only with --senhas, as a script of their own.
// --marcas puts a select of "passo N" before each step (and "passo fim"), so
// that whoever reads isql's output as it comes can time each step.
// Usage: bench_passos_isql [--senhas | --marcas] > passos.sql
#include <cstdio>
#include <string>

#include "steps/catalogue.h"

namespace {

// isql reads lines: the carriage returns of the catalogue become line ends.
std::string linhas(std::string s) {
    for (char& c : s)
        if (c == '\r') c = '\n';
    return s;
}

bool ehDml(const std::string& s) {
    const auto i = s.find_first_not_of(" \r\n\t");
    if (i == std::string::npos) return false;
    std::string w = s.substr(i, 6);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w == "update" || w == "insert" || w == "delete";
}

void imprime(const std::string& s) {
    std::printf("%s\n^\n", linhas(s).c_str());
    // isql commits DDL by itself (AUTODDL); each DML is committed like the run's.
    if (ehDml(s)) std::printf("COMMIT^\n");
}

}  // namespace

int main(int argc, char** argv) {
    const std::string opcao = argc > 1 ? argv[1] : "";
    const bool senhas = opcao == "--senhas", marcas = opcao == "--marcas";
    std::printf("SET AUTODDL ON;\nSET TERM ^ ;\n");
    for (const auto& passo : steps::catalogo()) {
        if (!senhas) std::printf("/* passo %d */\n", passo.number);
        if (marcas) std::printf("SELECT 'passo %d' FROM RDB$DATABASE^\n", passo.number);
        for (const auto& item : passo.items) {
            const auto* s = std::get_if<steps::Statement>(&item);
            if (!s || s->noBancoSenhas != senhas) continue;
            if (!s->remove.empty()) imprime(s->remove);
            imprime(s->sql);
            for (const auto& alt : s->alternativas)
                for (const auto& c : alt.comandos) imprime(c);
        }
    }
    if (!senhas) imprime("UPDATE OP_PARAM SET VER_CV = " + std::to_string(steps::kUltimaVersao));
    if (marcas) std::printf("SELECT 'passo fim' FROM RDB$DATABASE^\n");
    std::printf("SET TERM ; ^\n");
    return 0;
}
