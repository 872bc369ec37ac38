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

Verificacao verifica(RunUi& ui, DataModule1& dm) {
    Registro registro(ui);
    std::error_code ec;
    if (std::filesystem::exists(dm.dirExe + "ToRv.ini", ec)) registro.inicio(caminhoRegistro(dm.dirExe));
    Verificacao v;
    v.banco = leConfiguracao(ui, dm, registro);
    try {
        abreComoAExecucao(dm, v.banco);
    } catch (const std::exception&) {
        registro.nota("verificação do esquema de " + v.banco + ": o banco de dados não abriu");
        throw;
    }
    fb::Attachment& db = dm.conPrincipal;
    Esquema banco;
    try {
        // Refused as a run refuses it: another application's database, VER_CV holding text.
        v.versao = exigeDoTorv(db, v.banco, dm.dirExe).efetiva();
        if (v.versao > steps::kUltimaVersao)
            throw ErroExecucao("Verificando o esquema de " + v.banco, maisNovaQueOPrograma(v.versao));
        banco = le(db);
        v.formato = formatoDe(db);
        v.diferencas = compara(esperado(v.versao), banco, v.versao);
        for (auto& d : confereGeradores(db, esperado(v.versao), banco)) v.diferencas.push_back(std::move(d));
    } catch (const fb::Error& e) {
        const std::string& s = dm.credenciais.servidor;
        throw ErroExecucao("Não foi possível ler o catálogo do banco de dados " + v.banco +
                               (s.empty() ? " (motor embutido, sem servidor)" : " no servidor " + s),
                           e.what());
    }
    dm.fechaPrincipal();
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
    return fb::descreveFormato({std::stoi(r.first("MA").value_or("0")), std::stoi(r.first("MI").value_or("0"))});
}

std::string descreveFormato(const Verificacao& v) { return "Formato do arquivo: " + v.formato + "."; }

std::string descreve(const Verificacao& v) {
    const std::string n = std::to_string(v.versao);
    if (v.diferencas.empty()) return "O banco de dados " + v.banco + " é exatamente o esquema da versão " + n + ".";
    const std::size_t k = v.diferencas.size();
    return "O banco de dados " + v.banco + " difere do esquema da versão " + n + " (" + std::to_string(k) +
           (k == 1 ? " diferença" : " diferenças") + "):";
}

}  // namespace engine::conferencia
