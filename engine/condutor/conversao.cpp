// The run driver: one press of "Executar", from the settings to the end of the run.
#include "engine/condutor/conversao.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "baseline/criacao.h"
#include "db/trava_presa.h"
#include "engine/ajustes/pasta_torv.h"
#include "engine/condutor/marcador.h"
#include "engine/conferencia/pontos.h"
#include "engine/execucao/acompanhamento.h"
#include "engine/execucao/arquivos_seguros.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/espera_conexao.h"
#include "engine/execucao/execucao_unica.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/conversao_copia.h"
#include "engine/modos/modo.h"
#include "engine/verificacoes/caminho_banco.h"
#include "engine/verificacoes/disco.h"
#include "engine/verificacoes/existencia.h"
#include "engine/verificacoes/paginas.h"
#include "engine/verificacoes/preflight.h"

namespace engine {

namespace {

// Gives a member of the run a value for a scope and, however the scope ends,
// the value it held before.
template <class T>
class Restaura {
public:
    Restaura(T& lugar, T valor) : lugar_(lugar), antes_(std::exchange(lugar, std::move(valor))) {}
    ~Restaura() { lugar_ = std::move(antes_); }
    Restaura(const Restaura&) = delete;
    Restaura& operator=(const Restaura&) = delete;

private:
    T& lugar_;
    T antes_;
};

}  // namespace

Conversao::Conversao(RunUi& ui, DataModule1& dm) : registro(ui), ui_(ui), dm_(dm) {}

Conversao::Conversao(RunUi& ui, DataModule1& dm, std::string banco, std::string motivoNoProprioBanco)
    : Conversao(ui, dm) {
    vgb_dirBD = std::move(banco);
    configuracaoPronta_ = true;
    motivoNoProprioBanco_ = std::move(motivoNoProprioBanco);
}

Conversao::~Conversao() = default;

std::unique_ptr<ModoDeExecucao> Conversao::escolheModo() {
    if (!motivoNoProprioBanco_.empty()) return std::make_unique<NoProprioBanco>(ui_, vgb_dirBD, motivoNoProprioBanco_);
    return std::make_unique<PelaCopia>(*this, ui_, vgb_dirBD);
}

void Conversao::btnExecClick() {
    // A server that does not answer an attach is said while the run waits.
    const AvisoDeEspera aviso(ui_);
    excecoes.reset();
    cancelamento_.reset();
    naCopia_ = producaoMudou_ = false;
    aplicados_ = 0;
    // Without its settings file there is no run to record, and nothing is
    // written beside it.
    std::error_code ec;
    if (std::filesystem::exists(dm_.dirExe + "ToRv.ini", ec)) {
        // A folder the user may not write (an installation owned by root)
        // sends the log to the user's own state folder, and the run says so.
        const std::string log = caminhoRegistro(dm_.dirExe);
        registro.inicio(log);
        if (log != dm_.dirExe + "ToRv.log") ui_.registroFora(log);
    } else {
        registro.semRegistro();
    }
    ui_.escondeAlertas();
    criouMarcador_ = false;
    dm_.marca = ExecucaoUnica::marcaDestaExecucao();
    fazendo_ = "Lendo as configurações em " + dm_.dirExe + "ToRv.ini";
    try {
        executa();
    } catch (const std::exception& e) {
        // A stopped run leaves no shutdown marker of its own behind: the host
        // application would stay down.
        dm_.fechaPrincipal();
        dm_.fechaSenhas();
        if (criouMarcador_) desliga(false);
        if (excecoes) ui_.mostraAlertas(*excecoes);
        if (const auto* c = dynamic_cast<const Cancelada*>(&e); c && !interrupcaoPedida()) {
            cancelamento_ = c->what();
            registro.cancelada(c->pergunta);
            ui_.status("Conversão cancelada.");
            ui_.mensagem("CVTORV", "Conversão cancelada. Nada foi alterado.", 1);
            return;
        }
        if (interrupcaoPedida()) {
            const Interrompida fim(vgb_Cur_Atu);
            registro.interrompido(fim.what(), soNaCopia());
            ui_.status(fim.what());
            throw fim;
        }
        // Refusals already say what they found and where; any other error
        // gets the line that says what the run was doing.
        // A full disk, wherever the run met it, is said as such.
        if (const std::string cheio = semEspacoLivre(e); !cheio.empty()) {
            ErroExecucao erro(cheio, e.what());
            registro.interrompido(erro.what(), soNaCopia());
            throw erro;
        }
        if (dynamic_cast<const ErroExecucao*>(&e) || dynamic_cast<const Recusa*>(&e) ||
            dynamic_cast<const OutraExecucao*>(&e) || dynamic_cast<const fb::FirebirdTravado*>(&e) ||
            dynamic_cast<const seguro::Recusado*>(&e)) {
            registro.interrompido(e.what(), soNaCopia());
            throw;
        }
        // Any attachment of the embedded engine may meet a lock folder this
        // user may not use: that is said instead of what the run was doing.
        const auto* f = dynamic_cast<const fb::Error*>(&e);
        const std::string travas = f ? explicaPastaDeTravas(*f) : "";
        ErroExecucao erro(travas.empty() ? fazendo_ : travas, e.what());
        registro.interrompido(erro.what(), soNaCopia());
        throw erro;
    }
    dm_.fechaPrincipal();
    dm_.fechaSenhas();
    registro.fim(excecoes ? static_cast<int>(excecoes->size() / 3) : 0);
    ui_.status("Concluído!");
}

bool Conversao::soNaCopia() const { return naCopia_ && !producaoMudou_; }

// The first line for an error that is a full disk ("" for any other): the
// folder, how far the run got, what production is now, the space a run needs.
std::string Conversao::semEspacoLivre(const std::exception& e) const {
    if (!faltouEspaco(e)) return "";
    const std::string pasta = seguro::pastaDe(vgb_dirBD);
    std::error_code ec;
    const auto tamanho = std::filesystem::file_size(vgb_dirBD, ec);
    std::string t = "Acabou o espaço livre em " + pasta;
    if (vgb_Cur_Atu > 0) t += " no passo " + std::to_string(vgb_Cur_Atu);
    if (soNaCopia())
        t += " da conversão na cópia: a cópia foi descartada e o banco de dados " + vgb_dirBD +
             " não foi alterado (continua na versão em que estava)";
    else if (producaoMudou_)
        t += ": o banco de dados " + vgb_dirBD +
             " ficou na versão do último passo concluído, e a próxima execução "
             "continua daí";
    else t += " antes do primeiro passo: o banco de dados " + vgb_dirBD + " não foi alterado";
    if (!ec) {
        // The copy and what the steps add to it, as a run on a copy needs.
        const auto precisa = espacoNecessario(2 * tamanho);
        const auto livre = espacoLivre(pasta);
        t += ". A conversão precisa de pelo menos " + megabytes(precisa) +
             " livres nessa pasta (o banco de dados tem " + megabytes(tamanho) +
             (livre ? "; há " + megabytes(*livre) + " livres agora" : std::string()) + ")";
    }
    return t +
           ". Libere espaço nessa pasta (ou mova o banco de dados para um disco com mais espaço) e execute "
           "novamente";
}

// Names a database and where it is reached; never the password.
std::string Conversao::naBase(const std::string& database) const {
    const std::string& s = dm_.credenciais.servidor;
    return "a base de dados " + database + (s.empty() ? " (motor embutido, sem servidor)" : " no servidor " + s);
}

void Conversao::abreConexoes() {
    dm_.fechaPrincipal();
    dm_.databasePrincipal = vgb_dirBD;
    dm_.databaseSenhas = dm_.dirExe + "QXPLENUC.FDB";
    fazendo_ = "Abrindo " + naBase(dm_.databasePrincipal);
    dm_.abrePrincipal();
    fazendo_ = "Abrindo " + naBase(dm_.databaseSenhas);
    dm_.abreSenhas();
    fazendo_ = "Convertendo " + naBase(vgb_dirBD);
}

void Conversao::progresso(double pos) {
    // The bar keeps its position within its range, as a progress bar does.
    if (pbMax_ > 0) pos = std::clamp(pos, 0.0, pbMax_);
    else pos = 0;
    pbPos_ = pos;
    ui_.progressPos(pbPos_);
}

void Conversao::executa() {
    leituras_.etapa("verificações antes do primeiro passo", 0);
    chaves_.recomeca();
    if (!configuracaoPronta_) leINI();
    registro.banco(vgb_dirBD, dm_.credenciais.servidor, dm_.credenciais.usuario);
    // Names the run will use, refused before anything is attached or created.
    exigeNomeDoMarcador(dm_.dirExe);
    exigeCaminhoDoBanco(vgb_dirBD, dm_.credenciais.servidor, dm_.dirExe + "ToRv.ini");
    fazendo_ = "Preparando " + naBase(vgb_dirBD);
    // The run's database is production again when the run ends, whichever way.
    const Restaura producao(vgb_dirBD, vgb_dirBD);
    const std::unique_ptr<ModoDeExecucao> modoExecucao = escolheModo();
    const Restaura emUso(modo_, modoExecucao.get());
    fazendo_ = "Verificando se existe " + naBase(vgb_dirBD);
    const bool existe = [&] {
        try {
            return bancoExiste(dm_.params(vgb_dirBD));
        } catch (const fb::Error& e) {
            if (const std::string x = explicaAbertura(e, vgb_dirBD); !x.empty()) throw ErroExecucao(x, e.what());
            throw;
        }
    }();
    if (!existe) modoExecucao->bancoNovo();
    const std::string modo = modoExecucao->modo().descreve();
    // One run per database: taken before the checks, so that they never count
    // this run's own attachment, and before anything changes.
    std::optional<ExecucaoUnica> unica;
    if (existe) unica.emplace(ExecucaoUnica::toma(dm_.params(vgb_dirBD)));
    std::optional<int> retomaNaCopia;
    const Plano plano = antesDeMudar(
        *this, ui_, vgb_dirBD, existe, modo,
        [this](int versao) {
            // Named point: the pages, before the plant's rows are read and anything changes.
            validaAntesDoPrimeiroPasso();
            return chaves_.confirmaLinhasRecusadas(versao);
        },
        modoExecucao->modo().copia ? &retomaNaCopia : nullptr);
    if (!plano.intocado.empty()) registro.nota(plano.intocado);
    if (!existe) {
        criaBD();
        registro.criado();
        verificaInterrupcao();
        unica.emplace(ExecucaoUnica::toma(dm_.params(vgb_dirBD)));
    }
    abreConexoes();

    const int gravada = getVerTORV();
    const int v = retomaNaCopia.value_or(gravada);
    aAplicar_ = std::max(steps::kUltimaVersao - v, 0);
    aplicados_ = 0;
    registro.versaoAntes(v, aAplicar_);
    pbMax_ = steps::kUltimaVersao - v;
    ui_.progressMax(pbMax_);
    progresso(0);
    // An existing database was asked about its rows before anything was
    // written; one created now holds only the baseline's rows.
    if (!existe) {
        if (!chaves_.confirmaLinhasRecusadas(v))
            throw Cancelada(nomeDa(Pergunta::LinhasRecusadas),
                            "Conversão cancelada: há linhas que os próximos passos recusam.");
        registro.modo(modo);
        ui_.status(modo + ".");  // as an existing database's way is said
    }
    if (existe && v < steps::kUltimaVersao) {
        vgb_dirBD = modoExecucao->prepara(unica, gravada);
        naCopia_ = modoExecucao->modo().copia;
        abreConexoes();
        if (retomaNaCopia) gravaVersaoAcordada(dm_.conPrincipal, *retomaNaCopia);
    }

    const auto& cat = steps::catalogo();
    bool aplicou = false;
    for (int n = 1; n <= steps::kUltimaVersao; ++n) {
        if (n == 15) {
            aplicou = execSQL15();
            if (aplicou) gravaVerPasso(15);
            continue;
        }
        if (getVerTORV() < n) {
            aplicaPasso(cat[n - 1]);
            if (n > 15) aplicou = true;
            // the last one is the final write below
            if (n < steps::kUltimaVersao) gravaVerPasso(n);
        }
    }
    verificaInterrupcao();

    conta([](OuvinteExecucao& o) { o.depoisDosPassos(); });
    leituras_.etapa("verificações depois do último passo", vgb_Cur_Atu);
    // A database left alone gets no repair either.
    if (plano.intocado.empty()) {
        preenchimentos_.reparaPreenchimentos(v);
        chaves_.reparaRestricoes(v);
    }
    if (aplicou) gravaVerCVtorv();
    // Named point: a run that changed the database ends by checking it.
    if (aplicados_ > 0) confere(modoExecucao->modo().copia);
    // Production back in use before anything waits for the user.
    struct Troca {
        ModoDeExecucao& modo;
        bool& mudou;
        ~Troca() { mudou = mudou || modo.trocou(); }
    } troca{*modoExecucao, producaoMudou_};
    if (const std::string devolvida = modoExecucao->conclui(); !devolvida.empty()) {
        vgb_dirBD = devolvida;
        dm_.databasePrincipal = vgb_dirBD;
        dm_.abrePrincipal();
    }
    if (aplicou) {
        for (const auto& m : mensagens) ui_.mensagem("CVTORV", m, 1);
        mensagens.clear();
    } else {
        ui_.mensagem("CVTORV", "SISTEMA JÁ FOI CONVERTIDO!", 1);
        if (!plano.intocado.empty() && plano.intocadoNaTela) ui_.mensagem("CVTORV", plano.intocado, 1);
    }
    if (excecoes) ui_.mostraAlertas(*excecoes);
    try {
        registro.versaoDepois(getVerTORV());
    } catch (const std::exception& e) {
        registro.versaoDepoisIlegivel(e.what());
    }
    dm_.fechaPrincipal();
}

// The end state against the last version's schema, each difference an
// alert; in place, the pages too (a copy's are checked before the exchange).
void Conversao::confere(bool naCopia) {
    fazendo_ = "Conferindo o esquema de " + naBase(vgb_dirBD);
    ui_.status("Conferindo o esquema…");
    dm_.abrePrincipal();
    const auto difs = conferencia::depoisDosPassos(dm_.conPrincipal, registro);
    for (const auto& d : difs) alerta(d);
    if (difs.empty()) ui_.status(conferencia::esquemaConferido());
    if (naCopia) return;
    fazendo_ = "Validando as páginas de " + naBase(vgb_dirBD);
    ui_.status("Validando as páginas do banco de dados…");
    fb::EsperaServico espera;
    espera.parar = interrupcaoPedida;
    const auto pags = conferencia::validaPaginas(dm_.params(vgb_dirBD), espera, registro);
    for (const auto& e : pags.erros) alerta("Validação das páginas pelo Firebird: " + e);
    if (pags.ok()) ui_.status("Páginas validadas pelo Firebird: nenhum erro.");
}

// Production's pages, validated by the engine while the database is in use
// and unchanged: a damaged one stops the run here (see verificacoes/paginas.h).
void Conversao::validaAntesDoPrimeiroPasso() {
    const std::string antes = fazendo_;
    fazendo_ = "Validando as páginas de " + naBase(vgb_dirBD);
    ui_.status("Validando as páginas do banco de dados…");
    fb::EsperaServico espera;
    espera.parar = interrupcaoPedida;
    const fb::Params p = dm_.params(vgb_dirBD);
    executaAParte([&] { exigePaginasIntactas(p, espera, registro); }, [this] { ui_.processEvents(); });
    fazendo_ = antes;
}

void Conversao::aplicaPasso(const steps::Step& passo) {
    const auto t0 = std::chrono::steady_clock::now();
    inicioPasso_ = t0;
    vgb_Cur_Atu = passo.number;
    leituras_.etapa("", passo.number, t0);
    fazendo_ = "Convertendo " + naBase(vgb_dirBD) + " (passo " + std::to_string(passo.number) + ")";
    ui_.status("Convertendo BD!");
    conta([&](OuvinteExecucao& o) { o.passoIniciado(passo.number); });
    for (const auto& item : passo.items) {
        if (const auto* s = std::get_if<steps::Statement>(&item)) executaItem(*s);
        else acao(std::get<steps::DriverAction>(item));
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++aplicados_;
    if (!naCopia_) producaoMudou_ = true;
    registro.passo(passo.number, s);
    conta([&](OuvinteExecucao& o) { o.passoConcluido(passo.number, s); });
    ui_.passoAplicado(passo.number, aplicados_, std::max(aAplicar_, aplicados_), s);
}

void Conversao::aplicaPassos(int de, int ate) {
    const auto& cat = steps::catalogo();
    for (int n = de; n <= ate; ++n) {
        aplicaPasso(cat[n - 1]);
    }
}

void Conversao::aplicaPassos(int de, int ate, ModoDeExecucao& modo) {
    const Restaura emUso(modo_, &modo);
    aplicaPassos(de, ate);
}

bool Conversao::execSQL15() {
    if (getVerTORV() >= 15) return false;
    aplicaPasso(steps::catalogo()[14]);
    return true;
}

void Conversao::acao(const steps::DriverAction& a) {
    using steps::Action;
    switch (a.what) {
        case Action::ProgressTick: progresso(pbPos_ + 1); break;
        case Action::ChooseFlow: {
            const int fluxo = ui_.escolheFluxo();
            verificaInterrupcao();  // the question may have been closed by a signal: nobody chose
            registro.fluxo(fluxo);
            conta([&](OuvinteExecucao& o) { o.fluxo(fluxo); });
            for (const auto& s : steps::fluxoEscolhido(fluxo)) executaItem(s);
            break;
        }
        case Action::MarkerOn:
            desliga(true);
            ui_.status("Desliga criado .");
            break;
        case Action::MarkerOff:
            desliga(false);
            ui_.status("Desliga removido.");
            break;
        case Action::Notice: mensagens.push_back(a.text); break;
        case Action::Message: ui_.mensagem("", a.text, 1); break;
    }
}

namespace {
// The front end as the creation sees it, with a stop between statements once
// an end was asked for: the creation's own cleanup then drops what was built.
class CriacaoInterrompivel : public baseline::Andamento {
public:
    explicit CriacaoInterrompivel(RunUi& ui) : ui_(ui) {}
    void progressMax(double m) override { ui_.progressMax(m); }
    void progressPos(double p) override { ui_.progressPos(p); }
    void echo(const std::string& t) override { ui_.echo(t); }
    int echoLineCount() const override { return ui_.echoLineCount(); }
    void processEvents() override {
        ui_.processEvents();
        if (interrupcaoPedida()) throw Interrompida(0);
    }

private:
    RunUi& ui_;
};
}  // namespace

void Conversao::criaBD() {
    fazendo_ = "Criando " + naBase(vgb_dirBD);
    ui_.status("Criando Base de Dados!");
    ui_.processEvents();
    CriacaoInterrompivel andamento(ui_);
    producaoMudou_ = true;
    try {
        baseline::criaBanco(dm_.params(vgb_dirBD), andamento);
    } catch (const baseline::CriacaoConcorrente& e) {
        throw OutraExecucao(e.what());
    } catch (const fb::Error& e) {
        if (const std::string x = explicaCriacao(e, vgb_dirBD, dm_.dirExe + "ToRv.ini"); !x.empty())
            throw ErroExecucao(x, e.what());
        throw;
    }
}

}  // namespace engine
