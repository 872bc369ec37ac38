#include "engine/conversao.h"

#include <ini.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "baseline/criacao.h"
#include "engine/probes.h"

namespace engine {

namespace {

const std::string kRegra(129, '-');

struct LeituraIni {
    std::string diretorio;
    app::Credenciais cred;
};

int iniHandler(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<LeituraIni*>(user);
    if (strcasecmp(section, "DATABASE") != 0) return 1;
    if (strcasecmp(name, "DIRETORIO") == 0) r->diretorio = value;
    else if (strcasecmp(name, "SERVIDOR") == 0) r->cred.servidor = value;
    else if (strcasecmp(name, "USUARIO") == 0) r->cred.usuario = value;
    else if (strcasecmp(name, "SENHA") == 0) r->cred.senha = value;
    return 1;
}

}  // namespace

Conversao::Conversao(RunUi& ui, app::DataModule1& dm) : ui_(ui), dm_(dm) {}

void Conversao::btnExecClick() {
    excecoes.reset();
    ui_.escondeAlertas();
    executa();
    dm_.fechaPrincipal();
    dm_.fechaSenhas();
    ui_.status("Concluído!");
}

void Conversao::leINI() {
    const std::string ini = dm_.dirExe + "ToRv.ini";
    // The INI reader cuts lines at INI_MAX_LINE; a longer path would be
    // read short and name another file.
    // The line itself is not quoted: it may hold the password.
    if (std::ifstream f(ini); f) {
        std::string linha;
        for (int n = 1; std::getline(f, linha); ++n)
            if (linha.size() >= INI_MAX_LINE - 1)
                throw std::runtime_error(ini + ": a linha " + std::to_string(n) + " tem mais de " +
                                         std::to_string(INI_MAX_LINE - 2) + " caracteres");
    }
    LeituraIni r;
    // A missing file leaves every value at its default.
    ini_parse(ini.c_str(), iniHandler, &r);
    vgb_dirBD = r.diretorio;
    dm_.credenciais = r.cred;
}

void Conversao::abreConexoes() {
    dm_.fechaPrincipal();
    dm_.databasePrincipal = vgb_dirBD;
    dm_.databaseSenhas = dm_.dirExe + "QXPLENUC.FDB";
    dm_.abrePrincipal();
    dm_.abreSenhas();
}

void Conversao::progresso(double pos) {
    // The bar keeps its position within its range, as a progress bar does.
    if (pbMax_ > 0) pos = std::clamp(pos, 0.0, pbMax_);
    else pos = 0;
    pbPos_ = pos;
    ui_.progressPos(pbPos_);
}

void Conversao::executa() {
    leINI();
    std::error_code ec;
    if (!std::filesystem::exists(vgb_dirBD, ec)) criaBD();
    abreConexoes();

    const int v = getVerTORV();
    pbMax_ = steps::kUltimaVersao - v;
    ui_.progressMax(pbMax_);
    progresso(0);

    const auto& cat = steps::catalogo();
    bool aplicou = false;
    for (int n = 1; n <= steps::kUltimaVersao; ++n) {
        if (n == 15) {
            aplicou = execSQL15();
            continue;
        }
        if (getVerTORV() < n) {
            aplicaPasso(cat[n - 1]);
            if (n > 15) aplicou = true;
        }
    }

    if (aplicou) {
        gravaVerCVtorv();
        for (const auto& m : mensagens) ui_.mensagem("CVTORV", m, 1);
        mensagens.clear();
    } else {
        ui_.mensagem("CVTORV", "SISTEMA JÁ FOI CONVERTIDO!", 1);
    }
    if (excecoes) ui_.mostraAlertas(*excecoes);
    dm_.fechaPrincipal();
}

void Conversao::aplicaPasso(const steps::Step& passo) {
    vgb_Cur_Atu = passo.number;
    ui_.status("Convertendo BD!");
    for (const auto& item : passo.items) {
        if (const auto* s = std::get_if<steps::Statement>(&item)) executaItem(*s);
        else acao(std::get<steps::DriverAction>(item));
    }
}

void Conversao::aplicaPassos(int de, int ate) {
    const auto& cat = steps::catalogo();
    for (int n = de; n <= ate; ++n) {
        aplicaPasso(cat[n - 1]);
    }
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
            std::vector<std::string> linhas;
            if (fluxo == 1) linhas = steps::InsertFluxo1();
            else if (fluxo == 2) linhas = steps::InsereFluxo2();
            else if (fluxo == 3) linhas = steps::InsereFluxo3();
            for (const auto& l : linhas) ExecSql(l);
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

// --- guarded execution -------------------------------------------------------

void Conversao::alerta(const std::string& erro) {
    if (!excecoes) excecoes.emplace();
    excecoes->push_back("Ver. Atualizada: " + std::to_string(vgb_Cur_Atu));
    excecoes->push_back(erro);
    excecoes->push_back(kRegra);
}

bool Conversao::sondaVazia(const std::string& sonda, const std::string& coluna) {
    // Not caught: a failing probe ends the run.
    const fb::Result r = dm_.conPrincipal.query(sonda);
    const auto v = r.first(coluna);
    return !v || v->empty();
}

// Runs one text on the statement object's connection; a failure becomes an
// alert entry. Returns the server's error when there was one.
static std::optional<fb::Error> roda(fb::Attachment& con, const std::string& texto, RunUi& ui) {
    const std::string linhas = comoLinhas(texto);
    try {
        con.execute(linhas);
    } catch (const fb::Error& e) {
        return e;
    }
    ui.echo(linhas);
    return std::nullopt;
}

void Conversao::ExecSql(const std::string& comandoSql) { executaItem(steps::sql(comandoSql)); }

void Conversao::ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& campo,
                        const std::string& dom) {
    executaItem(steps::coluna(comandoSql, tab, campo, dom));
}

void Conversao::ExecSql(const std::string& comandoSql, const std::string& tab, const std::string& chave,
                        char tipo) {
    executaItem(tipo == 'P' ? steps::pk(comandoSql, tab, chave) : steps::fk(comandoSql, tab, chave));
}

void Conversao::ExecSql(const std::string& comandoSql, const std::string& generator, bool /*GENID*/) {
    executaItem(steps::gerador(comandoSql, generator));
}

void Conversao::executaItem(const steps::Statement& s) {
    using steps::Guard;
    ui_.processEvents();
    switch (s.guard) {
        case Guard::None: break;
        case Guard::Column:
            if (!sondaVazia(sondaColuna(s.tab, s.name, s.dom), colunaSonda('C'))) return;
            break;
        case Guard::Constraint:
            if (!sondaVazia(sondaChave(s.tab, s.name, s.tipo), colunaSonda(s.tipo))) return;
            break;
        case Guard::Generator:
            if (!sondaVazia(sondaGerador(s.name), colunaSonda('G'))) return;
            break;
    }

    if (s.noBancoSenhas) {
        // The one statement on the security database: the connection is
        // reopened for it and left closed afterwards, whatever the outcome.
        dm_.fechaSenhas();
        dm_.abreSenhas();
        auto erro = roda(dm_.conSenhas, s.sql, ui_);
        dm_.fechaSenhas();
        if (erro) alerta(erro->what());
        return;
    }

    auto erro = roda(dm_.conPrincipal, s.sql, ui_);
    if (!erro) return;
    // Where this server refuses the statement for a known reason, the
    // statement's other way to the same end state runs instead.
    for (const auto& alt : s.alternativas) {
        const bool cabe = alt.quando == steps::Recusa::EscritaSistema ? erro->systemTableWrite()
                                                                      : erro->nullsPresent();
        if (!cabe) continue;
        for (const auto& c : alt.comandos)
            if (auto e2 = roda(dm_.conPrincipal, c, ui_)) alerta(e2->what());
        return;
    }
    alerta(erro->what());
}

// --- version record ----------------------------------------------------------

int Conversao::getVerTORV() {
    const fb::Result r = dm_.conPrincipal.query("SELECT * FROM OP_PARAM");
    const auto v = r.first("VER_CV");
    if (!v || v->empty()) return 0;
    return std::stoi(*v);
}

void Conversao::gravaVerCVtorv() {
    dm_.fechaPrincipal();
    dm_.abrePrincipal();
    // Only VER_CV of the first row delivered changes. A refused write is
    // reported as an alert: the run still ends, and the next one repeats the
    // steps above the old version.
    try {
        fb::Transaction t = dm_.conPrincipal.begin();
        const fb::Result r = t.query(
            "SELECT FIRST 1 RDB$DB_KEY AS CHAVE FROM OP_PARAM");
        if (r.rows.empty()) {
            t.rollback();
            alerta("OP_PARAM não tem linha: a versão " + std::to_string(steps::kUltimaVersao) +
                   " não foi gravada.");
        } else {
            t.execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(steps::kUltimaVersao) +
                      " WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM OP_PARAM)");
            t.commit();
        }
    } catch (const fb::Error& e) {
        alerta(e.what());
    }
    progresso(100);
}

// --- marker -----------------------------------------------------------------

void Conversao::desliga(bool liga) {
    const std::filesystem::path marca = dm_.dirExe + "DESLIGA_TORV.QX";
    std::error_code ec;
    if (liga) {
        if (std::filesystem::exists(marca, ec)) return;
        std::ofstream f(marca, std::ios::out | std::ios::trunc);
        if (!f) throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + marca.string());
    } else {
        if (std::filesystem::exists(marca, ec)) std::filesystem::remove(marca, ec);  // outcome not examined
    }
}

// --- creation ---------------------------------------------------------------

void Conversao::criaBD() {
    ui_.status("Criando Base de Dados!");
    ui_.processEvents();
    baseline::criaBanco(dm_.params(vgb_dirBD), ui_);
}

}  // namespace engine
