// The rehearsal: the upgrade on restored copies, dropped afterwards.
#include "engine/modos/ensaio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "db/propriedades.h"
#include "db/servicos.h"
#include "engine/execucao/arquivos_seguros.h"
#include "engine/execucao/conexoes.h"
#include "engine/execucao/entradas.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/espera_conexao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/conversao_copia.h"
#include "engine/modos/troca.h"
#include "engine/verificacoes/disco.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "engine/verificacoes/preflight.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

// A folder of its own for the copies: a fresh random name, open to this user
// and, through a server of this machine, to the server's user, who writes the
// copies there; nobody else may add a name to it.
struct PastaEnsaio {
    std::string dir;
    explicit PastaEnsaio(const std::string& servidor)
        : dir(seguro::pastaPrivada("cvtorv-ensaio-",
                                   !servidor.empty() && arquivosDestaMaquina(servidor) ? "firebird" : "")) {}
    ~PastaEnsaio() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// A file of the rehearsal's folder, for its owner alone (the engine and the
// services create theirs with the process's umask or their own mode). Through
// a server the file stays as the server needs it: the folder is closed to
// everyone else.
void soDoDono(const DataModule1& dm, const std::string& arquivo) {
    if (!dm.credenciais.servidor.empty()) return;
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    [[maybe_unused]] const int r = ::fchmod(fd, 0600);
    ::close(fd);
}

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
// `modo` receives the way a real run would go.
bool copiaArquivoDe(Contexto& leitura, RunUi& ui, const std::string& banco, const std::string& para, Modo& modo) {
    PelaCopia guarda(leitura, ui, banco);  // one run per database, and what a cut-off run left
    modo = guarda.modo();
    if (!guarda.modo().copia) return false;
    DataModule1& dm = leitura.dm();
    {
        fb::Attachment db = fb::Attachment::open(dm.params(banco));
        if (!outrasConexoes(db, true).empty()) return false;
    }
    guarda.trava()->grava({"ensaio", para, "", 0, false, 0, static_cast<long>(::getpid()), {}});
    fb::desligaBanco(dm.params(banco));
    try {
        troca::copiaArquivo(banco, para, dm.credenciais.servidor.empty() ? std::optional<mode_t>(0600) : std::nullopt);
    } catch (...) {
        fb::religaBanco(dm.params(banco));
        guarda.trava()->apaga();
        throw;
    }
    fb::religaBanco(dm.params(banco));
    guarda.trava()->apaga();
    fb::religaBanco(dm.params(para));
    return true;
}

// Synchronous writes as the real run would have them: off on the copy it
// makes, production's own in place. The rehearsal's times then stand for
// production's.
bool escritaDaExecucaoReal(const DataModule1& prod, const std::string& banco, const Modo& modo) {
    if (modo.copia) return false;
    const auto r = fb::Attachment::open(prod.params(banco)).query("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    return r.rows.at(0).at(0).value_or("1") != "0";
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
        soDoDono(dm, fbk);
        if (!espera.arquivo.empty()) espera.arquivo = para;
        fb::restore(dm.params(para), fbk, eventos, espera);
        soDoDono(dm, para);
    } catch (const fb::ServicoSemResposta& e) {
        throw ErroExecucao("Não foi possível copiar " + de + " para o ensaio (" + fbk + ", " + para +
                               "); nada foi alterado no banco de dados",
                           "O serviço do Firebird não respondeu: esperou " + std::to_string(e.esperou.count()) +
                               " s (" + e.what() + ").");
    }
}

}  // namespace

ResultadoEnsaio ensaio(const std::string& dirExe, RunUi& ui, const std::string& arquivoRoteiro) {
    const AvisoDeEspera aviso(ui);
    DataModule1 prod(dirExe);
    const std::string producao = leConfiguracao(ui, prod);
    const std::unique_ptr<Contexto> leitura = contextoForaDeExecucao(ui, prod);
    std::error_code ec;
    if (!fs::exists(producao, ec))
        throw Recusa("O ensaio precisa de um banco de dados existente: " + producao + " não existe.");
    // Refused as the run refuses it, before anything is copied.
    abreComoAExecucao(prod, producao);
    exigeDoTorv(prod.conPrincipal, producao, dirExe);
    prod.fechaPrincipal();

    // Its files are taken before anything else: a name in use stops here.
    std::unique_ptr<RoteiroEnsaio> roteiro;
    if (!arquivoRoteiro.empty()) roteiro = std::make_unique<RoteiroEnsaio>(arquivoRoteiro);

    // What the embedded engine creates for the rehearsal is this user's alone
    // from its first moment (what a server creates is set so below).
    struct Umask {
        mode_t antes = ::umask(077);
        ~Umask() { ::umask(antes); }
    } umask;
    PastaEnsaio pasta(prod.credenciais.servidor);
    DataModule1 copia(pasta.dir);
    copia.credenciais = prod.credenciais;
    // What the real run keeps as its way back is read where the real run reads it.
    copia.dirCopia = dirExe;
    const std::string banco = pasta.dir + "ensaio.fdb", senhas = pasta.dir + "QXPLENUC.FDB";
    // Settings of the copy: the backup of a copy is pointless. The password is
    // not written anywhere: the run is given its settings directly.
    {
        const std::string ini = "[DATABASE]\nCOPIA=0\n";
        const seguro::Fd f = seguro::criaNovo(pasta.dir + "ToRv.ini", seguro::donoPadrao());
        if (::write(f.get(), ini.data(), ini.size()) != static_cast<ssize_t>(ini.size()))
            throw std::system_error(errno, std::generic_category(), pasta.dir + "ToRv.ini");
    }

    ResultadoEnsaio r;
    try {
        ui.status("Copiando BD!");
        Modo real;
        const auto inicioCopia = std::chrono::steady_clock::now();
        if (!copiaArquivoDe(*leitura, ui, producao, banco, real))
            copiaPara(copia, ui, producao, banco, pasta.dir + "producao.fbk");
        soDoDono(copia, banco);
        const double copiaSegundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicioCopia).count();
        copiaPara(copia, ui, dirExe + "QXPLENUC.FDB", senhas, pasta.dir + "senhas.fbk");
        const bool sincrona = escritaDaExecucaoReal(prod, producao, real);
        fb::Attachment::setForcedWrites(copia.params(banco), sincrona);

        ContextoEnsaio contexto;
        if (roteiro) {
            copia.databasePrincipal = banco;
            copia.abrePrincipal();
            contexto.versaoAntes = leVersaoGravada(copia.conPrincipal).efetiva();
            copia.fechaPrincipal();
            contexto.banco = producao;
            contexto.realNaCopia = real.copia;
            contexto.modoReal = real.copia ? "numa cópia do arquivo, que depois toma o lugar da produção"
                                           : "no próprio banco de dados (" + real.motivo + ")";
            contexto.escritaSincrona = sincrona;
            contexto.copiaSegundos = copiaSegundos;
            copia.observa(&roteiro->principal(), &roteiro->senhas());
        }
        const auto inicio = std::chrono::steady_clock::now();
        const ResultadoConversao conv = converteNoArquivo(ui, copia, banco, "o ensaio já é uma cópia", roteiro.get());
        if (conv.cancelamento) throw Recusa(*conv.cancelamento);
        r.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        r.alertas = conv.alertas;
        if (roteiro) {
            roteiro->conclui(contexto);
            r.arquivos = roteiro->arquivos();
        }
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
