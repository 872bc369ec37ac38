#include "engine/modos/restauracao.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "db/propriedades.h"
#include "db/servicos.h"
#include "engine/ajustes/conexoes.h"
#include "engine/execucao/conversao.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/execucao_unica.h"
#include "engine/modos/conversao_copia.h"
#include "engine/modos/troca.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "engine/verificacoes/preflight.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// The newest "<db>.v<ver>.<stamp><fim>" beside the database, by its stamp.
std::string maisNovo(const std::string& banco, const std::string& fim) {
    const fs::path p(banco);
    const std::string prefixo = p.filename().string() + ".v";
    std::string melhor, melhorCarimbo;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(p.parent_path(), ec)) {
        const std::string n = e.path().filename().string();
        if (n.size() <= prefixo.size() + fim.size() || n.rfind(prefixo, 0) != 0 ||
            n.compare(n.size() - fim.size(), fim.size(), fim) != 0)
            continue;
        const std::string meio =
            n.substr(prefixo.size(), n.size() - prefixo.size() - fim.size());  // "20.20260101-120000"
        const auto ponto = meio.find('.');
        if (ponto == std::string::npos) continue;
        const std::string carimbo = meio.substr(ponto + 1);
        if (carimbo.size() != 15 || meio.find_first_not_of("0123456789") != ponto) continue;
        if (melhor.empty() || carimbo > melhorCarimbo) {
            melhor = e.path().string();
            melhorCarimbo = carimbo;
        }
    }
    return melhor;
}

}  // namespace

Restauracao restaura(const std::string& dirExe, RunUi& ui) {
    DataModule1 dm(dirExe);
    Conversao conv(ui, dm);
    conv.leINI();
    std::error_code ec;
    if (fs::exists(dirExe + "ToRv.ini", ec)) conv.registro.inicio(dirExe + "ToRv.log");
    const std::string banco = conv.vgb_dirBD;
    conv.registro.banco(banco, dm.credenciais.servidor, dm.credenciais.usuario, dm.credenciais.senha);
    dm.marca = ExecucaoUnica::marcaDestaExecucao();

    PelaCopia guarda(conv, ui, false);
    if (!guarda.modo().copia)
        throw Recusa("Não é possível restaurar " + banco + " (" + guarda.modo().motivo +
                     "): a troca de arquivos precisa da pasta do banco de dados nesta máquina, com permissão de "
                     "escrita. Nada foi alterado.");
    troca::Trava& trava = *guarda.trava();

    Restauracao r;
    r.origem = maisNovo(banco, ".anterior");
    const bool deBackup = r.origem.empty();
    if (deBackup) r.origem = maisNovo(banco, ".fbk");
    if (r.origem.empty())
        throw Recusa("Não há versão anterior de " + banco +
                     " para restaurar (nenhum arquivo .anterior nem .fbk ao "
                     "lado dele). Nada foi alterado.");

    {
        // Nobody else may lose the database under their feet unasked.
        ExecucaoUnica unica = ExecucaoUnica::toma(dm.params(banco));
        fb::Attachment db = fb::Attachment::open(dm.params(banco));
        if (const auto outras = outrasConexoes(db, true); !outras.empty()) {
            std::string lista;
            for (const auto& c : outras) lista += "\r  " + descreve(c);
            if (!ui.confirma(Pergunta::OutrasConexoes, "Há outras conexões ao banco de dados " + banco + ":" + lista +
                                                           "\rRestaurar mesmo assim?"))
                throw Recusa("Há outras conexões ao banco de dados " + banco + ":" + lista + "\rNada foi alterado.");
        }
    }

    ui.status("Restaurando " + banco + " de " + r.origem);
    ui.processEvents();
    std::string de = r.origem;
    if (deBackup) {
        de = troca::nomeRestaurando(banco);
        try {
            fb::restore(dm.params(de), r.origem, [&](const std::string&) { ui.processEvents(); });
        } catch (const fb::Error& e) {
            fs::remove(de, ec);
            throw ErroExecucao("Não foi possível restaurar a cópia de segurança " + r.origem + "; nada foi alterado",
                               e.what());
        }
    }
    const std::string quando = troca::carimbo();
    r.desfeito = troca::nomeDesfeito(banco, quando);
    troca::Diario d{"restauracao", de, r.desfeito, troca::inode(de), false, 0, static_cast<long>(::getpid())};
    trava.grava(d);
    try {
        fb::desligaBanco(dm.params(banco));
    } catch (const fb::Error& e) {
        if (deBackup) fs::remove(de, ec);
        trava.apaga();
        throw ErroExecucao("Não foi possível tirar de uso o banco de dados " + banco + "; nada foi alterado", e.what());
    }
    try {
        troca::troca(de, banco);
        troca::renomeia(de, r.desfeito);
        // The previous file was kept shut; as production it is back in use.
        const fb::Params p = dm.params(banco);
        try {
            fb::Attachment::open(p).close();
        } catch (const fb::Error& e) {
            if (!fb::foraDeUso(e)) throw;
            fb::religaBanco(p);
        }
    } catch (const std::exception& e) {
        throw ErroExecucao("Não foi possível restaurar " + banco + " de " + r.origem +
                               " (a próxima execução completa ou desfaz a troca)",
                           e.what());
    }
    trava.apaga();
    const std::string t =
        "Banco de dados restaurado de " + r.origem + "; o que ele substituiu ficou em " + r.desfeito + ".";
    ui.status(t);
    conv.registro.nota(t);
    return r;
}

}  // namespace engine
