// The undo: the previous file or the newest backup put back.
#include "engine/modos/restauracao.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "db/propriedades.h"
#include "db/servicos.h"
#include "engine/ajustes/pasta_torv.h"
#include "engine/execucao/conexoes.h"
#include "engine/execucao/entradas.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/espera_conexao.h"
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

// Prefers any .anterior over every .fbk, whatever their stamps; only when no .anterior matches
// does the newest backup count, and "" comes back when neither exists.
std::string aRestaurar(const std::string& banco) {
    const std::string anterior = maisNovo(banco, ".anterior");
    return anterior.empty() ? maisNovo(banco, ".fbk") : anterior;
}

// Runs the undo in a fixed order. It reads the configuration, checks that the copy way is
// possible, and completes a recovered undo if there is one. It then picks the file, checks other
// attachments, and restores a backup to a temporary name if needed. Next it journals, takes
// production out of use, exchanges, and brings production back into use. It marks the backup as
// used and erases the journal only after all of this.
Restauracao restaura(const std::string& dirExe, RunUi& ui, const std::string& confirmada) {
    const AvisoDeEspera aviso(ui);
    DataModule1 dm(dirExe);
    const std::string banco = leConfiguracao(ui, dm);
    const std::unique_ptr<Contexto> conv = contextoForaDeExecucao(ui, dm);
    Registro& registro = conv->registroExecucao();
    std::error_code ec;
    // The run's log file is started only when ToRv.ini exists beside the executable; the database
    // is noted on the log either way.
    if (fs::exists(dirExe + "ToRv.ini", ec)) registro.inicio(caminhoRegistro(dirExe));
    registro.banco(banco, dm.credenciais.servidor, dm.credenciais.usuario);
    dm.marca = ExecucaoUnica::marcaDestaExecucao();

    PelaCopia guarda(*conv, ui, banco, false);
    // The undo is only an exchange of files, so it needs the same conditions as a run on a copy;
    // any other way is refused before anything changes.
    if (!guarda.modo().copia)
        throw Recusa("Não é possível restaurar " + banco + " (" + guarda.modo().motivo +
                     "): a troca de arquivos precisa da pasta do banco de dados nesta máquina, com permissão de "
                     "escrita. Nada foi alterado.");
    troca::Trava& trava = *guarda.trava();

    Restauracao r;
    // An undo cut off after its exchange has just been completed: that was the undo asked for.
    if (const auto& d = guarda.recuperada(); d && d->operacao == "restauracao") {
        r.origem = d->origem.empty() ? d->de : d->origem;
        r.desfeito = d->guarda;
        registro.nota("a restauração interrompida foi completada; o que ela substituiu ficou em " + r.desfeito);
        return r;
    }
    r.origem = aRestaurar(banco);
    // Computed before the empty check; for "" the check below throws anyway.
    const bool deBackup = !r.origem.ends_with(".anterior");
    if (r.origem.empty())
        throw Recusa("Não há versão anterior de " + banco +
                     " para restaurar (nenhum arquivo .anterior nem .fbk ao "
                     "lado dele). Nada foi alterado.");
    // An empty `confirmada` skips this check; otherwise a file newer than the one the user agreed
    // to stops the undo.
    if (!confirmada.empty() && r.origem != confirmada)
        throw Recusa("O arquivo a restaurar mudou desde a pergunta: agora é " + r.origem + ", não " + confirmada +
                     ". Nada foi alterado; pressione \"Restaurar anterior\" de novo.");

    {
        // Nobody else may lose the database under their feet unasked.
        ExecucaoUnica unica = ExecucaoUnica::toma(dm.params(banco));
        fb::Attachment db;
        try {
            db = fb::Attachment::open(dm.params(banco));
        } catch (const fb::Error& e) {
            // Said as the run says it: a missing file, a lock folder of another user...
            const std::string& s = dm.credenciais.servidor;
            throw ErroExecucao(naoAbriu(e, banco, s.empty() ? " (motor embutido, sem servidor)" : " no servidor " + s),
                               e.what());
        }
        if (const auto outras = outrasConexoes(db, true); !outras.empty()) {
            std::string lista;
            for (const auto& c : outras) lista += "\r  " + descreve(c);
            if (!pergunta(*conv, ui, Pergunta::OutrasConexoes,
                          "Há outras conexões ao banco de dados " + banco + ":" + lista + "\rRestaurar mesmo assim?"))
                throw Recusa("Há outras conexões ao banco de dados " + banco + ":" + lista + "\rNada foi alterado.");
        }
    }

    ui.status("Restaurando " + banco + " de " + r.origem);
    ui.processEvents();
    // `de` is the file that goes into production's place: the .anterior itself, or a backup
    // restored to a temporary name so that production is untouched until the exchange.
    std::string de = r.origem;
    if (deBackup) {
        de = troca::nomeRestaurando(banco);
        try {
            fb::restore(dm.params(de), r.origem, [&](const std::string&) { ui.processEvents(); });
        } catch (const fb::Error& e) {
            // A partial restore is removed; production has not been touched yet.
            fs::remove(de, ec);
            throw ErroExecucao("Não foi possível restaurar a cópia de segurança " + r.origem + "; nada foi alterado",
                               e.what());
        }
    }
    r.desfeito = troca::nomeLivre([&](const std::string& q) { return troca::nomeDesfeito(banco, q); });
    // The journal is written before production is taken out of use, so that a run cut off from
    // here on finds it and completes or undoes the exchange.
    troca::Diario d{"restauracao", de, r.desfeito, troca::inode(de), false, 0, static_cast<long>(::getpid()), {}};
    if (deBackup) d.origem = r.origem;
    trava.grava(d);
    try {
        fb::desligaBanco(dm.params(banco));
    } catch (const fb::Error& e) {
        // Nothing was exchanged yet, so the temporary restore and the journal are both dropped.
        if (deBackup) fs::remove(de, ec);
        trava.apaga();
        throw ErroExecucao("Não foi possível tirar de uso o banco de dados " + banco + "; nada foi alterado", e.what());
    }
    try {
        // After the exchange the replaced production file sits at `de`. It is then moved to a free
        // .desfeito name, and the journal is rewritten whenever that name differs from the one
        // chosen.
        troca::troca(de, banco);
        r.desfeito = troca::renomeiaLivre(
            de, r.desfeito, [&](const std::string& q) { return troca::nomeDesfeito(banco, q); },
            [&](const std::string& outro) {
                d.guarda = outro;
                trava.grava(d);
            });
        // The previous file was kept shut; as production it is back in use.
        const fb::Params p = dm.params(banco);
        // A plain open tells whether production is usable. Only an "out of use" error is answered
        // by bringing it back into use; any other error becomes the failure below.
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
    // Put back once: a second undo goes further back, never to it again.
    if (deBackup) marcaUsada(r.origem);
    // The journal goes last: until here a later run can still complete or undo the exchange.
    trava.apaga();
    const std::string t =
        "Banco de dados restaurado de " + r.origem + "; o que ele substituiu ficou em " + r.desfeito +
        (deBackup ? "; a cópia de segurança ficou marcada como restaurada (" + nomeUsada(r.origem) + ")." : ".");
    ui.status(t);
    registro.nota(t);
    return r;
}

}  // namespace engine
