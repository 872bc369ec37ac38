// The schema and page checks at the driver's named points.
#include "engine/conferencia/pontos.h"

#include <fcntl.h>
#include <unistd.h>

#include <set>

#include "db/validacao.h"
#include "engine/conferencia/geradores.h"
#include "engine/conferencia/referencia.h"
#include "engine/execucao/registro.h"
#include "steps/catalogue.h"

namespace engine::conferencia {

namespace {

std::string lista(const std::vector<std::string>& difs) {
    std::string t;
    for (const auto& d : difs) t += "\r  " + d;
    return t;
}

std::string quantas(std::size_t n) { return std::to_string(n) + (n == 1 ? " diferença" : " diferenças"); }

// The whole difference of each differing source of the objects that `difs` names.
std::string inteiras(const std::vector<std::string>& blocos, const std::vector<std::string>& difs) {
    std::set<std::string> objetos;
    for (const auto& d : difs) objetos.insert(d.substr(0, d.find(':')));
    std::string t;
    for (const auto& b : blocos)
        if (objetos.count(b.substr(0, b.find(", ")))) t += "\n" + b;
    return t;
}

}  // namespace

std::string antesDosPassos(fb::Attachment& db, int versao, Registro& registro) {
    if (versao < 0 || versao > steps::kUltimaVersao) return "";
    if (!temReferencia()) {
        registro.nota("esquema antes do primeiro passo: não conferido (este programa não traz os esquemas)");
        return "";
    }
    const auto atual = le(db);
    // What the pending steps make is not drift: a step cut off, or a version
    // agreed below the catalogue, leaves objects of later versions in place.
    // Only what differs from the last version too is listed.
    const auto aoFim = compara(esperado(steps::kUltimaVersao), atual, steps::kUltimaVersao);
    std::set<std::string> tambemNoFim;
    for (const auto& d : aoFim) tambemNoFim.insert(d.substr(0, d.find(':')));
    std::vector<std::string> difs;
    for (auto& d : compara(esperado(versao), atual, versao))
        if (versao == steps::kUltimaVersao || tambemNoFim.count(d.substr(0, d.find(':')))) difs.push_back(std::move(d));
    // A generator behind its key breaks the next insert whatever the version.
    for (auto& d : confereGeradores(db, esperado(versao), atual)) difs.push_back(std::move(d));
    const std::string v = std::to_string(versao);
    if (difs.empty()) {
        registro.nota("esquema antes do primeiro passo: exatamente o da versão " + v);
        return "";
    }
    registro.nota("esquema antes do primeiro passo: " + quantas(difs.size()) + " do esquema da versão " + v + ":" +
                  lista(difs) + inteiras(fontesDiferentes(esperado(versao), atual, versao), difs));
    return "O banco de dados difere do esquema da versão " + v + " (" + quantas(difs.size()) + "):" + lista(difs) +
           "\rOs passos seguem assim mesmo; o que ainda diferir no fim será alerta.\r";
}

std::string esquemaConferido() {
    return "Esquema conferido: o banco de dados é exatamente o esquema da versão " +
           std::to_string(steps::kUltimaVersao) + ".";
}

std::vector<std::string> depoisDosPassos(fb::Attachment& db, Registro& registro) {
    if (!temReferencia()) {
        registro.nota("esquema no fim: não conferido (este programa não traz os esquemas)");
        return {};
    }
    const int v = steps::kUltimaVersao;
    const auto atual = le(db);
    auto difs = compara(esperado(v), atual, v);
    for (auto& d : confereGeradores(db, esperado(v), atual)) difs.push_back(std::move(d));
    // Each difference reaches the log as an alert of its own; the sources
    // that differ, whole, here.
    if (difs.empty()) registro.nota(esquemaConferido());
    else
        registro.nota("esquema no fim: " + quantas(difs.size()) + " do esquema da versão " + std::to_string(v) +
                      ", cada uma um alerta" + inteiras(fontesDiferentes(esperado(v), atual, v), difs));
    return difs;
}

Paginas validaPaginas(const fb::Params& p, const fb::EsperaServico& espera, Registro& registro) {
    const fb::Validacao v = fb::valida(p, espera);
    Paginas r{v.relatorio, v.erros};
    if (r.ok()) {
        registro.nota("páginas de " + p.database + " validadas pelo Firebird: nenhum erro");
    } else {
        std::string t = "páginas de " + p.database + " validadas pelo Firebird: há erros; relatório:";
        for (const auto& l : r.relatorio) t += "\n" + l;
        registro.nota(t);
    }
    return r;
}

std::string guardaRelatorio(const std::string& arquivo, const Paginas& v) {
    const std::string caminho = arquivo + ".validacao.txt";
    const int fd = ::open(caminho.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (fd < 0) return "";
    std::string t;
    for (const auto& l : v.relatorio) t += l + "\n";
    const char* p = t.data();
    std::size_t falta = t.size();
    while (falta > 0) {
        const ssize_t n = ::write(fd, p, falta);
        if (n <= 0) {
            ::close(fd);
            return "";
        }
        p += n;
        falta -= static_cast<std::size_t>(n);
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok ? caminho : "";
}

}  // namespace engine::conferencia
