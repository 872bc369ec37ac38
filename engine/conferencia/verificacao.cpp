// --verificar: the database against its version's schema, read only.
#include "engine/conferencia/verificacao.h"

#include <filesystem>
#include <system_error>

#include "db/formato.h"
#include "engine/ajustes/pasta_torv.h"
#include "engine/conferencia/esquema.h"
#include "engine/conferencia/geradores.h"
#include "engine/conferencia/referencia.h"
#include "engine/execucao/entradas.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/verificacoes/caminho_banco.h"
#include "engine/verificacoes/preflight.h"

namespace engine::conferencia {

// Reads the configuration, opens the database, takes its version from OP_PARAM, reads its schema
// and file format, compares them with that version's schema and appends the generator differences,
// then closes it and writes one note to the run log.
Verificacao verifica(RunUi& ui, DataModule1& dm) {
    Registro registro(ui);
    std::error_code ec;
    // The run log is started only when ToRv.ini is beside the program; an error while testing for
    // it reads as absent, through `ec`.
    if (std::filesystem::exists(dm.dirExe + "ToRv.ini", ec)) registro.inicio(caminhoRegistro(dm.dirExe));
    Verificacao v;
    v.banco = leConfiguracao(ui, dm, registro);
    const std::string& s = dm.credenciais.servidor;
    const std::string onde = s.empty() ? " (motor embutido, sem servidor)" : " no servidor " + s;
    fb::Attachment db;
    try {
        db = fb::Attachment::open(dm.params(v.banco));
    } catch (const fb::Error& e) {
        registro.nota("verificação do esquema de " + v.banco + ": o banco de dados não abriu");
        // A refusal that formatoRecusado explains gets its text; any other failure to open gets
        // the generic one, naming the server or the embedded engine.
        const std::string f = formatoRecusado(e, v.banco);
        throw ErroExecucao(f.empty() ? "Não foi possível abrir o banco de dados " + v.banco + onde : f, e.what());
    }
    Esquema banco;
    try {
        fb::Transaction t = db.beginReadOnly();
        const fb::Result r = t.query("SELECT * FROM OP_PARAM");
        t.commit();
        const int i = r.columnIndex("VER_CV");
        // With no VER_CV column, no row, or a NULL or empty value, the version stays 0.
        if (i >= 0 && !r.rows.empty() && r.rows.front()[i] && !r.rows.front()[i]->empty())
            v.versao = std::stoi(*r.rows.front()[i]);
        // Checked before esperado(), which would throw std::out_of_range; this ErroExecucao is not
        // an fb::Error, so it passes the catch below unchanged.
        if (v.versao < 0 || v.versao > steps::kUltimaVersao)
            throw ErroExecucao("Verificando o esquema de " + v.banco, maisNovaQueOPrograma(v.versao));
        banco = le(db);
        v.formato = formatoDe(db);
        v.diferencas = compara(esperado(v.versao), banco, v.versao);
        for (auto& d : confereGeradores(db, esperado(v.versao), banco)) v.diferencas.push_back(std::move(d));
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível ler o catálogo do banco de dados " + v.banco + onde, e.what());
    }
    // The sources that differ come from the two schemas in memory, so the database is closed
    // first.
    db.close();
    v.fontes = fontesDiferentes(esperado(v.versao), banco, v.versao);
    std::string nota = "verificação do esquema: " + descreve(v) + " " + descreveFormato(v);
    for (const auto& d : v.diferencas) nota += "\n" + d;
    for (const auto& f : v.fontes) nota += "\n" + f;
    registro.nota(nota);
    return v;
}

std::string formatoDe(fb::Attachment& db) {
    fb::Transaction t = db.beginReadOnly();
    const fb::Result r = t.query("SELECT MON$ODS_MAJOR AS MA, MON$ODS_MINOR AS MI FROM MON$DATABASE");
    t.commit();
    // A NULL ODS number reads as 0.
    return fb::descreveFormato({std::stoi(r.first("MA").value_or("0")), std::stoi(r.first("MI").value_or("0"))});
}

std::string descreveFormato(const Verificacao& v) { return "Formato do arquivo: " + v.formato + "."; }

// E.g. three differences give "... difere do esquema da versão N (3 diferenças):", one gives "(1
// diferença)".
std::string descreve(const Verificacao& v) {
    const std::string n = std::to_string(v.versao);
    if (v.diferencas.empty()) return "O banco de dados " + v.banco + " é exatamente o esquema da versão " + n + ".";
    const std::size_t k = v.diferencas.size();
    return "O banco de dados " + v.banco + " difere do esquema da versão " + n + " (" + std::to_string(k) +
           (k == 1 ? " diferença" : " diferenças") + "):";
}

}  // namespace engine::conferencia
