// The upgrade on a copy of the file and its exchange with production.
#include "engine/modos/conversao_copia.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "db/propriedades.h"
#include "engine/ajustes/arquivos_seguros.h"
#include "engine/conferencia/pontos.h"
#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/copia.h"
#include "engine/verificacoes/disco.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "engine/verificacoes/preflight.h"

namespace fs = std::filesystem;

namespace engine {

// Gives whether the run goes on a copy, and why. The tests run in order: the COPIA setting (when
// respected), then a remote server, then the folder's permissions, then reading the file. For
// example, "x.fdb" has an empty parent, so "." is checked.
Modo decideModo(const DataModule1& dm, const std::string& banco, bool respeitaCopia0) {
    if (respeitaCopia0) {
        const Copia c = copiaPedida(dm.dirExe);
        if (c == Copia::Nenhuma) return {false, "COPIA=0"};
        if (c == Copia::Fbk) return {false, "COPIA=FBK"};
    }
    if (!arquivosDestaMaquina(dm.credenciais.servidor)) return {false, "servidor remoto"};
    const std::string pasta = fs::path(banco).parent_path().string();
    // Write and search on the folder: the copy, the record and the previous file are all made and
    // renamed beside production.
    if (::access(pasta.empty() ? "." : pasta.c_str(), W_OK | X_OK) != 0)
        return {false, "pasta sem permissão de escrita"};
    // A file this user may not read cannot be copied (a missing one is created).
    if (::access(banco.c_str(), R_OK) != 0 && errno != ENOENT) return {false, "arquivo sem permissão de leitura"};
    return {true, dm.credenciais.servidor.empty() ? "motor embutido" : "servidor nesta máquina e pasta gravável"};
}

// Any exchange record beside the database means an earlier run may have left it out of use.
std::string foraDeUsoPorExecucaoInterrompida(const std::string& banco) {
    const auto d = troca::leDiario(banco);
    if (!d) return "";
    return "uma conversão interrompida (processo " + std::to_string(d->pid) +
           ") deixou o banco de dados fora de uso; a próxima execução o devolve ao uso" +
           (d->operacao == "conversao" ? " (como estava, ou convertido se a troca já foi feita)" : "");
}

std::string pendenteDeExecucaoInterrompida(const std::string& banco) {
    const auto d = troca::leDiario(banco);
    // Only when the record holds the new file's inode and production has that inode was the
    // exchange done. Only then are the leftover tasks listed, and an empty list gives "".
    if (!d || d->inodeNovo == 0 || troca::inode(banco) != d->inodeNovo) return "";
    std::vector<std::string> falta;
    std::error_code ec;
    if (fs::exists(d->de, ec))
        falta.push_back("o arquivo anterior ainda se chama " + d->de + " (passa a " + d->guarda + ")");
    if (d->senhas) falta.push_back("a mudança do banco de segurança QXPLENUC.FDB (passo 28) ainda não foi feita");
    if (!d->origem.empty() && fs::exists(d->origem, ec))
        falta.push_back("a cópia de segurança " + d->origem + " ainda não foi marcada como restaurada");
    std::string t = "uma " + std::string(d->operacao == "conversao" ? "conversão" : "restauração") +
                    " interrompida (processo " + std::to_string(d->pid) +
                    ") já pôs o banco de dados no lugar, mas deixou por completar: ";
    for (size_t i = 0; i < falta.size(); ++i) t += (i ? "; " : "") + falta[i];
    return falta.empty() ? "" : t + ". A próxima execução os completa";
}

std::string nomeUsada(const std::string& fbk) { return fbk + ".restaurada"; }

// A backup is marked as restored by renaming it, and only when it still exists.
void marcaUsada(const std::string& fbk) {
    std::error_code ec;
    if (fs::exists(fbk, ec)) troca::renomeia(fbk, nomeUsada(fbk));
}

PelaCopia::PelaCopia(Contexto& conv, RunUi& ui, const std::string& producao, bool respeitaCopia0)
    : conv_(conv), ui_(ui) {
    producao_ = producao;
    modo_ = decideModo(conv.dm(), producao_, respeitaCopia0);
    if (respeitaCopia0) {
        // A file of another major: refused before anything when no engine
        // here reads it; carried across, which only a copy can do, when one does.
        formato_ = travessia::formatoDe(producao_, conv.dm().credenciais.servidor);
        travessia::exigeMotor(formato_, producao_);
        // When only COPIA=0 or COPIA=FBK kept the run in place but the file must cross formats,
        // the mode is decided again without that setting. A copy then chosen notes the setting it
        // overrode.
        if (formato_.atravessa() && !modo_.copia && (modo_.motivo == "COPIA=0" || modo_.motivo == "COPIA=FBK")) {
            const std::string pedido = modo_.motivo;
            modo_ = decideModo(conv.dm(), producao_, false);
            if (modo_.copia) modo_.motivo += "; " + pedido + " não vale para um banco de outro formato";
        }
        if (formato_.atravessa() && !modo_.copia)
            throw Recusa("O banco de dados " + producao_ + " está no formato do " + formato_.descreve() +
                         ", que só uma conversão numa cópia ao lado dele leva ao formato deste sistema, e ela não é "
                         "possível aqui (" +
                         modo_.motivo + "). Nada foi alterado.");
    }
    // In place: no lock is taken and no leftover is recovered.
    if (!modo_.copia) return;
    try {
        // seguro::Recusado goes up as it is, and any other system error sends the run in place.
        // Any other exception is taken as another run holding the lock.
        trava_ = std::make_unique<troca::Trava>(producao_);
    } catch (const seguro::Recusado&) {
        throw;  // something not of this tool's making at the record's name
    } catch (const std::system_error& e) {
        // The folder refuses the record: the run goes in place.
        modo_ = {false, "pasta sem permissão de escrita"};
        return;
    } catch (const std::exception& e) {
        throw OutraExecucao("Outra conversão deste banco de dados está em andamento: " + std::string(e.what()) +
                            ". Nada foi alterado; execute novamente quando ela terminar.");
    }
    // A record left by a cut-off run is recovered before this run creates anything.
    if (const auto d = trava_->le()) recupera(*d);
    // Leftovers of a run cut off before it wrote its record, known by name.
    std::error_code ec;
    // Errors are ignored: a name that is absent needs nothing.
    fs::remove(troca::nomeCopia(producao_), ec);
    fs::remove(troca::nomeRestaurando(producao_), ec);
    travessia::removeSobras(producao_);
}

void PelaCopia::bancoNovo() { modo_ = Modo::criacao(); }

PelaCopia::~PelaCopia() {
    // preparada_ is set by prepara and cleared by conclui on success. So only an exchange begun
    // and not finished is undone here.
    if (!preparada_) return;
    try {
        conv_.dm().fechaPrincipal();
        adiando_ = false;
        travessia::removeSobras(producao_);
        recupera(diario_);
        if (!trocou_) {
            const std::string t = "O banco de dados " + producao_ + " ficou como estava, em uso." + devolvida();
            ui_.status(t);
            conv_.registroExecucao().nota(t);
        }
    } catch (const std::exception& e) {
        const std::string t = "O banco de dados " + producao_ +
                              " ficou fora de uso; a próxima execução o devolve ao uso (" + e.what() + ")";
        ui_.status(t);
        conv_.registroExecucao().nota(t);
    }
}

bool PelaCopia::religa(const std::string& banco) {
    // A plain attach that succeeds means production was in use, which gives false. An error that
    // fb::foraDeUso recognizes brings the database back and gives true. Any other error
    // propagates.
    const fb::Params p = conv_.dm().params(banco);
    try {
        fb::Attachment::open(p).close();
        return false;
    } catch (const fb::Error& e) {
        if (!fb::foraDeUso(e)) throw;
    }
    fb::religaBanco(p);
    return true;
}

bool PelaCopia::adia(const steps::Statement& s) {
    // While deferring, the statement is kept in senhas_ instead of running, and true tells the
    // caller so.
    if (!adiando_) return false;
    senhas_.push_back(s);
    return true;
}

void PelaCopia::aplicaSenhas() {
    adiando_ = false;
    DataModule1& dm = conv_.dm();
    // The security database is taken from the program's folder, not from production's.
    dm.databaseSenhas = dm.dirExe + "QXPLENUC.FDB";
    // Alerts name the step the statement belongs to; the run's own number stays.
    const int passo = conv_.passoAtual();
    // The catalogue's entry 27 holds step 28. Its noBancoSenhas statements run under number 28,
    // and the run's own number is put back afterwards.
    conv_.passoAtual() = 28;
    for (const auto& item : steps::catalogo()[27].items)
        if (const auto* s = std::get_if<steps::Statement>(&item); s && s->noBancoSenhas) conv_.executaItem(*s);
    conv_.passoAtual() = passo;
}

// What a run cut off left, seen from its record: after the exchange, the
// previous file takes its name and the security database its change; before
// it, the copy goes. Either way production is back in use.
void PelaCopia::recupera(const troca::Diario& d) {
    // For example, the record that prepara writes has inodeNovo 0, so a run cut off before the
    // exchange counts as not exchanged.
    const bool trocou = d.inodeNovo != 0 && troca::inode(producao_) == d.inodeNovo;
    std::error_code ec;
    if (trocou) {
        // The name the record gives, or the next free one: never over a file.
        if (seguro::tipoDe(d.de) == seguro::Tipo::Arquivo)
            troca::renomeiaLivre(d.de, d.guarda, [&](const std::string& q) {
                return d.operacao == "conversao" ? troca::nomeAnterior(producao_, d.versao, q)
                                                 : troca::nomeDesfeito(producao_, q);
            });
        if (d.senhas) aplicaSenhas();
    } else if (d.de == troca::nomeCopia(producao_) || d.de == troca::nomeRestaurando(producao_)) {
        fs::remove(d.de, ec);
    }
    // Production is brought back only after the files beside it are settled.
    const bool estavaFora = religa(producao_);
    if (trocou && !d.origem.empty()) marcaUsada(d.origem);
    // Deleting the record means the next run finds nothing left to recover.
    trava_->apaga();
    if (trocou) recuperada_ = d;
    // preparada_ means this is the current run's own undo, called from the destructor, and the
    // destructor writes its message.
    if (preparada_) return;  // this run's own undo says it
    std::string t;
    if (trocou)
        t = "Uma execução interrompida deixou o banco de dados " + producao_ + (estavaFora ? " fora de uso" : "") +
            " a meio da troca: a troca já tinha sido feita; o banco de dados é o " +
            std::string(d.operacao == "conversao" ? "convertido" : "restaurado") + " e o anterior ficou em " +
            d.guarda + ".";
    else if (estavaFora)
        t = "Uma execução interrompida deixou o banco de dados " + producao_ +
            " fora de uso: voltou ao uso como estava.";
    else
        // Cut off before it took production out of use: production never changed.
        t = "Uma execução interrompida não chegou a mudar o banco de dados " + producao_ +
            ": ele continuou em uso como estava, e o que ela deixou ao lado dele foi removido.";
    ui_.status(t);
    conv_.registroExecucao().nota(t);
}

// Returns the file the steps run on: production in place, or the copy. In order: the crossing
// question, the space check, the names, the record, shutting production, the copy, the crossing,
// and reopening the copy.
std::string PelaCopia::prepara(std::optional<ExecucaoUnica>& unica, int versao) {
    DataModule1& dm = conv_.dm();
    ui_.status(modo_.descreve() + ".");
    if (!modo_.copia) return producao_;
    const bool atravessa = formato_.atravessa();
    if (atravessa) {
        const std::string a = travessia::anuncio(formato_, producao_);
        conv_.registroExecucao().nota(a);
        if (!pergunta(conv_, ui_, Pergunta::Travessia, a + "\rContinuar?"))
            throw Cancelada(nomeDa(Pergunta::Travessia), a + "\rConversão cancelada; nada foi alterado.");
    }

    // The copy needs the database's size again; carried across, its copy in
    // the old structure and the backup between them too.
    exigeEspacoLivre(fs::path(producao_).parent_path().string() + "/", troca::tamanho(producao_) * (atravessa ? 3 : 1),
                     "a cópia do banco de dados " + producao_);

    copia_ = troca::nomeCopia(producao_);
    // A name nothing holds yet: the exchange must not meet it taken.
    anterior_ = troca::nomeLivre([&](const std::string& q) { return troca::nomeAnterior(producao_, versao, q); });
    // The new inode stays 0 and the security flag false until conclui fills them. So a cut at any
    // point before then is recovered by removing the copy.
    diario_ = {"conversao", copia_, anterior_, 0, false, versao, static_cast<long>(::getpid()), {}};
    trava_->grava(diario_);
    // From here on, the destructor undoes what this run did to production.
    preparada_ = true;

    // Whoever is attached when production is shut is disconnected: counted
    // now, for the run log.
    std::size_t outras = 0;
    try {
        // A failed count is ignored: the log then mentions no disconnected attachments.
        if (dm.conPrincipal.isOpen()) outras = outrasConexoes(dm.conPrincipal, true).size();
    } catch (const fb::Error&) {
    }
    dm.fechaPrincipal();
    dm.fechaSenhas();
    // Every attachment of this run to production, the single-run mark included, is closed before
    // the shutdown.
    if (unica) unica->solta();
    ui_.status("Tirando o banco de dados de uso…");
    ui_.processEvents();
    try {
        // The engine waits for the attachments it ends: said as it goes.
        aParte(
            "retirada do banco de dados de uso", [&] { fb::desligaBanco(dm.params(producao_)); }, false);
        // The time out of use counts from here; devolvida reports it.
        foraDesde_ = std::chrono::steady_clock::now();
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível tirar de uso o banco de dados " + producao_ + "; nada foi alterado",
                           e.what());
    }
    if (outras)
        conv_.registroExecucao().nota(outras == 1
                                          ? "1 conexão de outro programa foi desfeita ao tirar o banco de dados de uso"
                                          : std::to_string(outras) +
                                                " conexões de outros programas foram desfeitas ao tirar o banco de "
                                                "dados de uso");
    ui_.status("Copiando BD!");
    ui_.processEvents();
    // Carried across, the file copied is the old structure's, the steps' copy its restore.
    const std::string alvo = atravessa ? travessia::nomeOrigem(producao_) : copia_;
    try {
        aParte("cópia do banco de dados", [&] { troca::copiaArquivo(producao_, alvo); });
    } catch (const std::system_error& e) {
        throw ErroExecucao(
            "Não foi possível copiar o banco de dados " + producao_ + " para " + alvo + "; nada foi alterado",
            e.what());
    }
    if (atravessa) {
        try {
            fb::religaBanco(dm.params(alvo));
        } catch (const fb::Error& e) {
            throw ErroExecucao("Não foi possível abrir a cópia " + alvo + "; nada foi alterado", e.what());
        }
        const auto r = travessia::atravessa(conv_, ui_, producao_, versao, alvo, copia_);
        char s[32];
        std::snprintf(s, sizeof s, "%.1f", r.segundos);
        const std::string t = "Banco de dados levado do formato do " + formato_.descreve() + " ao do " +
                              fb::descreveFormato(*fb::leOds(copia_)) + " numa cópia em " + s +
                              " s: " + std::to_string(r.tabelas) + " tabelas e " + std::to_string(r.linhas) +
                              " linhas iguais às do original, e o mesmo esquema";
        ui_.status(t);
        conv_.registroExecucao().nota(t);
    }
    try {
        // The copy carries production's shut state: it is opened for this run alone.
        fb::religaBanco(dm.params(copia_));
        // Forced writes stay off while the steps run. conclui turns them back on and syncs the
        // file before the exchange.
        fb::Attachment::setForcedWrites(dm.params(copia_), false);
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível abrir a cópia " + copia_ + "; nada foi alterado", e.what());
    }
    // From here, the statements for the security database wait in senhas_ until the exchange is
    // done.
    adiando_ = true;
    ui_.status("Cópia pronta em " + copia_);
    return copia_;
}

// Named point: the copy's pages, checked by the engine, before the copy may
// take production's place. A copy with errors is kept aside with the report
// and production goes back in use as it was (the undo of this run).
void PelaCopia::validaCopia() {
    DataModule1& dm = conv_.dm();
    ui_.status("Validando as páginas da cópia…");
    ui_.processEvents();
    fb::EsperaServico espera;
    // Validation stops on a request to end. The file's name is given only when this machine can
    // see it.
    espera.parar = interrupcaoPedida;
    espera.arquivo = arquivosDestaMaquina(dm.credenciais.servidor) ? copia_ : "";
    conferencia::Paginas pags;
    try {
        pags = conferencia::validaPaginas(dm.params(copia_), espera, conv_.registroExecucao());
    } catch (const std::exception& e) {
        throw ErroExecucao("Não foi possível validar as páginas da cópia convertida " + copia_ +
                               "; ela não foi posta no lugar de " + producao_ + ", que volta ao uso como estava",
                           e.what());
    }
    if (pags.ok()) return;
    // A timestamped name, so an earlier copy kept with errors is not replaced.
    const std::string guardada = producao_ + "." + troca::carimbo() + ".com-erros";
    std::string onde = "a cópia foi apagada";
    try {
        troca::renomeia(copia_, guardada);
        const std::string relatorio = conferencia::guardaRelatorio(guardada, pags);
        onde = "a cópia ficou em " + guardada +
               (relatorio.empty() ? " (o relatório está no registro da execução)"
                                  : " e o relatório da validação em " + relatorio);
    } catch (const std::exception& e) {
        onde = "a cópia ficou em " + copia_ + " (" + e.what() + "); o relatório está no registro da execução";
    }
    std::string erros;
    for (const auto& l : pags.erros) erros += (erros.empty() ? "" : "\n") + l;
    throw ErroExecucao(
        "A validação do Firebird achou erros nas páginas da cópia convertida: ela não foi posta no "
        "lugar de " +
            producao_ + ", que volta ao uso como estava; " + onde,
        erros);
}

std::string PelaCopia::devolvida() {
    // Reports once: foraDesde_ is cleared, so a second call returns "" and the front end hears of
    // the time only once.
    if (!foraDesde_) return "";
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - *foraDesde_).count();
    foraDesde_.reset();
    ui_.foraDeUso(s);
    char t[64];
    std::snprintf(t, sizeof t, "%.1f", s);
    return std::string(" Fora de uso por ") + t + " s, da retirada de uso até aqui.";
}

void PelaCopia::aParte(const std::string& etapa, const std::function<void()>& f, bool daCopia) {
    const auto inicio = Acompanhamento::Relogio::now();
    auto proximo = inicio + Acompanhamento::kIntervalo;
    // f runs elsewhere. On this thread, each call handles events, and a report goes out once every
    // kIntervalo.
    executaAParte(f, [&] {
        ui_.processEvents();
        const auto agora = Acompanhamento::Relogio::now();
        if (agora < proximo) return;
        proximo = agora + Acompanhamento::kIntervalo;
        AndamentoPasso a;
        a.etapa = etapa;
        a.segundos = std::chrono::duration<double>(agora - inicio).count();
        std::error_code ec, ec2;
        const auto feito = daCopia ? std::filesystem::file_size(copia_, ec) : 0;
        const auto total = std::filesystem::file_size(producao_, ec2);
        if (daCopia && !ec && !ec2)
            a.oque = copia_ + ", " + std::to_string(feito >> 20) + " de " + std::to_string(total >> 20) + " MB";
        ui_.andamentoPasso(a);
    });
}

std::string PelaCopia::conclui() {
    // Nothing was prepared (a run in place): production is already the result.
    if (!preparada_) return "";
    DataModule1& dm = conv_.dm();
    dm.fechaPrincipal();
    adiando_ = false;
    ui_.status("Gravando a cópia convertida…");
    ui_.processEvents();
    try {
        fb::Attachment::setForcedWrites(dm.params(copia_), true);
        aParte("gravação da cópia convertida", [this] { troca::sincroniza(copia_); });
    } catch (const std::exception& e) {
        throw ErroExecucao("Não foi possível pôr a cópia convertida " + copia_ + " no lugar de " + producao_, e.what());
    }
    // Validation runs only on data already synced, before the copy may replace production.
    validaCopia();
    try {
        diario_.inodeNovo = troca::inode(copia_);
        diario_.senhas = !senhas_.empty();
        // The record carries the new inode before the exchange, so a cut after it is recognized by
        // production's inode.
        trava_->grava(diario_);
        troca::troca(copia_, producao_);
    } catch (const std::exception& e) {
        throw ErroExecucao("Não foi possível pôr a cópia convertida " + copia_ + " no lugar de " + producao_, e.what());
    }
    trocou_ = true;
    // Taken meanwhile: the next free stamp, recorded before the rename.
    anterior_ = troca::renomeiaLivre(
        copia_, anterior_, [&](const std::string& q) { return troca::nomeAnterior(producao_, diario_.versao, q); },
        [&](const std::string& outro) {
            diario_.guarda = outro;
            trava_->grava(diario_);
        });
    const std::string t =
        "Banco de dados convertido em uso: " + producao_ + "; o anterior ficou em " + anterior_ + "." + devolvida();
    ui_.status(t);
    conv_.registroExecucao().nota(t);
    // The deferred statements run only once the converted file is in use.
    if (!senhas_.empty()) aplicaSenhas();
    trava_->apaga();
    // Cleared, so the destructor leaves the finished exchange alone.
    preparada_ = false;
    return producao_;
}

}  // namespace engine
