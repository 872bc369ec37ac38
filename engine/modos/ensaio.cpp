#include "engine/modos/ensaio.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "db/propriedades.h"
#include "db/servicos.h"
#include "engine/ajustes/conexoes.h"
#include "engine/execucao/conversao.h"
#include "engine/verificacoes/disco.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/conversao_copia.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "engine/verificacoes/preflight.h"
#include "engine/modos/troca.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// A folder of its own for the copies; the server's user writes into it.
struct PastaEnsaio {
    std::string dir;
    PastaEnsaio() {
        dir =
            (fs::temp_directory_path() / ("cvtorv-ensaio-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count())))
                .string() +
            "/";
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);
    }
    ~PastaEnsaio() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Drops a copy through its engine, so the server lets go of the file.
void descarta(const DataModule1& dm, const std::string& banco) {
    try {
        fb::Attachment::open(dm.params(banco)).dropDatabase();
    } catch (const fb::Error&) {
        // never restored: nothing to drop
    }
}

// Production copied as a file, as a run on a copy does, when this user may
// and nobody else has it open: it is out of use only while the file is
// copied. False when it cannot go that way (the backup and restore serve).
bool copiaArquivoDe(Conversao& leitura, RunUi& ui, const std::string& para) {
    PelaCopia guarda(leitura, ui);  // one run per database, and what a cut-off run left
    if (!guarda.modo().copia) return false;
    DataModule1& dm = leitura.dm();
    const std::string banco = leitura.vgb_dirBD;
    {
        fb::Attachment db = fb::Attachment::open(dm.params(banco));
        if (!outrasConexoes(db, true).empty()) return false;
    }
    guarda.trava()->grava({"ensaio", para, "", 0, false, 0, static_cast<long>(::getpid())});
    fb::desligaBanco(dm.params(banco));
    try {
        troca::copiaArquivo(banco, para);
    } catch (...) {
        fb::religaBanco(dm.params(banco));
        guarda.trava()->apaga();
        throw;
    }
    fb::religaBanco(dm.params(banco));
    guarda.trava()->apaga();
    fb::religaBanco(dm.params(para));
    fb::Attachment::setForcedWrites(dm.params(para), false);
    return true;
}

void copiaPara(const DataModule1& dm, RunUi& ui, const std::string& de, const std::string& para,
               const std::string& fbk) {
    ui.processEvents();
    // The copies lie in a folder of this machine: their growth shows the service at work.
    fb::EsperaServico espera;
    espera.parar = interrupcaoPedida;
    if (arquivosDestaMaquina(dm.credenciais.servidor)) espera.arquivo = fbk;
    const auto eventos = [&](const std::string&) { ui.processEvents(); };
    try {
        fb::backup(dm.params(de), fbk, eventos, espera);
        if (!espera.arquivo.empty()) espera.arquivo = para;
        fb::restore(dm.params(para), fbk, eventos, espera);
    } catch (const fb::ServicoSemResposta& e) {
        throw ErroExecucao("Não foi possível copiar " + de + " para o ensaio (" + fbk + ", " + para +
                               "); nada foi alterado no banco de dados",
                           "O serviço do Firebird não respondeu: esperou " + std::to_string(e.esperou.count()) +
                               " s (" + e.what() + ").");
    }
}

}  // namespace

ResultadoEnsaio ensaio(const std::string& dirExe, RunUi& ui) {
    DataModule1 prod(dirExe);
    Conversao leitura(ui, prod);
    leitura.leINI();
    std::error_code ec;
    if (!fs::exists(leitura.vgb_dirBD, ec))
        throw Recusa("O ensaio precisa de um banco de dados existente: " + leitura.vgb_dirBD + " não existe.");

    PastaEnsaio pasta;
    DataModule1 copia(pasta.dir);
    copia.credenciais = prod.credenciais;
    const std::string banco = pasta.dir + "ensaio.fdb", senhas = pasta.dir + "QXPLENUC.FDB";
    // Settings of the copy: the backup of a copy is pointless. The password is
    // not written anywhere: the run is given its settings directly.
    std::ofstream(pasta.dir + "ToRv.ini") << "[DATABASE]\nCOPIA=0\n";

    ResultadoEnsaio r;
    try {
        ui.status("Copiando BD!");
        if (!copiaArquivoDe(leitura, ui, banco))
            copiaPara(copia, ui, leitura.vgb_dirBD, banco, pasta.dir + "producao.fbk");
        copiaPara(copia, ui, dirExe + "QXPLENUC.FDB", senhas, pasta.dir + "senhas.fbk");

        Conversao conv(ui, copia);
        conv.configuracaoPronta = true;
        conv.vgb_dirBD = banco;
        conv.motivoNoProprioBanco = "o ensaio já é uma cópia";
        const auto inicio = std::chrono::steady_clock::now();
        conv.btnExecClick();
        if (conv.cancelamento) throw Recusa(*conv.cancelamento);
        r.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        r.alertas = conv.excecoes;
    } catch (...) {
        copia.fechaPrincipal();
        copia.fechaSenhas();
        descarta(copia, banco);
        descarta(copia, senhas);
        throw;
    }
    descarta(copia, banco);
    descarta(copia, senhas);
    return r;
}

}  // namespace engine
