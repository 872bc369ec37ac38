// The pages checked before the first change of a run.
#include "engine/verificacoes/paginas.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <set>

#include "db/validacao.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/registro.h"

namespace engine {

namespace {

// "Relation 209 (OP_CADPNEU)" opens a table's part of the report (measured on
// Firebird 3.0.11): its name, or "" for any other line.
std::string tabelaDa(const std::string& l) {
    const auto r = l.find("Relation ");
    if (r == std::string::npos) return "";
    const auto a = l.find('(', r), f = l.find(')', r);
    if (a == std::string::npos || f == std::string::npos || f < a) return "";
    return l.substr(a + 1, f - a - 1);
}

// The page an error line names ("Page 611 wrong type", "Pointer page 611 {sequence 0}
// inconsistent", "Data page 228 {sequence 0}, line 0 is bad"), or -1.
long paginaDa(const std::string& l) {
    for (const char* t : {"page ", "Page "}) {
        const auto p = l.find(t);
        if (p == std::string::npos) continue;
        long n = -1;
        if (std::sscanf(l.c_str() + p + 5, "%ld", &n) == 1) return n;
    }
    return -1;
}

bool relataErro(const std::string& l) { return l.find("Error:") != std::string::npos; }

constexpr unsigned kEsperaTrava = 1;  // seconds

std::string segundos(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f s", s);
    return b;
}

}  // namespace

std::string tabelasDanificadas(const std::vector<std::string>& relatorio) {
    std::map<std::string, std::set<long>> danos;
    std::string tabela;
    for (const auto& l : relatorio) {
        if (const std::string t = tabelaDa(l); !t.empty()) tabela = t;
        if (!relataErro(l) || tabela.empty()) continue;
        auto& paginas = danos[tabela];
        if (const long n = paginaDa(l); n >= 0) paginas.insert(n);
    }
    std::string t;
    for (const auto& [nome, paginas] : danos) {
        t += (t.empty() ? "" : ", ") + nome;
        if (paginas.empty()) continue;
        t += paginas.size() == 1 ? " (página " : " (páginas ";
        std::string lista;
        for (long n : paginas) lista += (lista.empty() ? "" : ", ") + std::to_string(n);
        t += lista + ")";
    }
    return t;
}

PaginasAntes exigePaginasIntactas(const fb::Params& p, const fb::EsperaServico& espera, Registro& registro) {
    const auto inicio = std::chrono::steady_clock::now();
    fb::Validacao v;
    try {
        // A table the host application is writing is not waited for long.
        v = fb::valida(p, espera, kEsperaTrava);
    } catch (const fb::ServicoInterrompido&) {
        throw;
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível validar as páginas do banco de dados " + p.database +
                               " antes do primeiro passo; nada foi alterado e ele continua em uso",
                           e.what());
    }
    PaginasAntes r{{}, std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count()};
    // Damage is a page the engine names; a table another connection was
    // writing counts errors too ("Acquire relation lock failed"), but its
    // pages were only left unread.
    for (const auto& l : v.relatorio)
        if (relataErro(l)) r.erros.push_back(l);
    if (r.erros.empty() && !v.ok()) {
        std::string t;
        for (const auto& l : v.erros) t += "\n" + l;
        registro.nota("páginas de " + p.database + " validadas pelo Firebird antes do primeiro passo em " +
                      segundos(r.segundos) + ": nenhum erro nas páginas lidas; tabelas em uso por outra conexão " +
                      "ficaram sem validar:" + t);
        return r;
    }
    if (r.erros.empty()) {
        registro.nota("páginas de " + p.database + " validadas pelo Firebird antes do primeiro passo em " +
                      segundos(r.segundos) + ": nenhum erro");
        return r;
    }
    std::string relatorio;
    for (const auto& l : v.relatorio) relatorio += "\n" + l;
    registro.nota("páginas de " + p.database + " validadas pelo Firebird antes do primeiro passo em " +
                  segundos(r.segundos) + ": há erros; relatório:" + relatorio);
    const std::string tabelas = tabelasDanificadas(v.relatorio);
    std::string erros;
    for (const auto& l : r.erros) erros += (erros.empty() ? "" : "\n") + l;
    throw ErroExecucao(
        "O banco de dados " + p.database + " tem páginas danificadas" + (tabelas.empty() ? "" : " em " + tabelas) +
            ", achadas pela validação do Firebird antes do primeiro passo: a conversão parou aí, nada foi alterado e "
            "o banco de dados continua em uso como estava. Recupere-o com uma cópia e restauração pelo gbak com as "
            "opções de reparo (gbak -b -g -ig, depois gbak -c num arquivo novo, com a aplicação parada) ou volte à "
            "última cópia de segurança boa, e execute novamente",
        erros);
}

}  // namespace engine
