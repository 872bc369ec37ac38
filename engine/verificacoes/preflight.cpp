#include "engine/verificacoes/preflight.h"

#include <filesystem>
#include <set>
#include <utility>

#include "engine/execucao/conversao.h"
#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/run_ui.h"
#include "engine/modos/copia.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "steps/catalogue.h"

namespace engine {

namespace {

std::string junta(const std::vector<std::string>& v) {
    std::string t;
    for (size_t i = 0; i < v.size(); ++i) t += (i ? ", " : "") + v[i];
    return t;
}

std::set<std::string> nomes(fb::Transaction& t, const std::string& sql) {
    std::set<std::string> s;
    for (const auto& r : t.query(sql).rows) s.insert(r.at(0).value_or(""));
    return s;
}

// The catalogue read once, in one transaction (each transaction started is a
// synchronous write of the header page): every name an evidence can point to.
struct Catalogo {
    std::set<std::string> tabelas, visoes, colunas, geradores, gatilhos, dominios, restricoes;
    explicit Catalogo(fb::Attachment& db) {
        fb::Transaction t = db.begin();
        tabelas = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL");
        visoes = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL");
        colunas = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS");
        geradores = nomes(t, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS");
        gatilhos = nomes(t, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS");
        dominios = nomes(t, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS");
        restricoes = nomes(t, "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS");
        t.commit();
    }
    bool tem(const steps::Evidencia& e) const {
        using steps::Objeto;
        switch (e.tipo) {
            case Objeto::Tabela: return tabelas.count(e.nome) > 0;
            case Objeto::Visao: return visoes.count(e.nome) > 0;
            case Objeto::Coluna: return colunas.count(e.tabela + "." + e.nome) > 0;
            case Objeto::Gerador: return geradores.count(e.nome) > 0;
            case Objeto::Gatilho: return gatilhos.count(e.nome) > 0;
            case Objeto::Dominio: return dominios.count(e.nome) > 0;
            case Objeto::Restricao: return restricoes.count(e.nome) > 0;
        }
        return false;
    }
};

// An opening failure says first what was being opened, then the server's text.
void abre(void (DataModule1::*abreCon)(), DataModule1& dm, const std::string& oque) {
    try {
        (dm.*abreCon)();
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível abrir " + oque, e.what());
    }
}

void gravaVersao(fb::Attachment& db, int v) {
    const std::string n = std::to_string(v);
    if (db.query("SELECT COUNT(*) FROM OP_PARAM").first("COUNT").value_or("0") != "0")
        db.execute("UPDATE OP_PARAM SET VER_CV = " + n +
                   " WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM OP_PARAM)");
    else db.execute("INSERT INTO OP_PARAM (COD_PARAM, VER_CV) VALUES (1, " + n + ")");
}

}  // namespace

std::string nomeDa(Pergunta p) {
    switch (p) {
        case Pergunta::VersaoInferida: return "versão gravada atrás do que o banco de dados tem";
        case Pergunta::OutrasConexoes: return "outras conexões ao banco de dados";
        case Pergunta::LinhasRecusadas: return "linhas que as chaves dos próximos passos recusam";
    }
    return "pergunta";
}

bool pergunta(Conversao& conv, RunUi& ui, Pergunta p, const std::string& texto) {
    const bool sim = ui.confirma(p, texto);
    conv.registro.pergunta(texto, sim);
    return sim;
}

std::string VersaoGravada::descreve() const {
    if (!coluna) return "OP_PARAM não tem a coluna VER_CV";
    if (!linha) return "OP_PARAM não tem linha";
    if (!valor) return "VER_CV vazio";
    return "VER_CV é " + std::to_string(*valor);
}

namespace {
const char* const kLeVersao = "SELECT * FROM OP_PARAM";

VersaoGravada versaoDe(const fb::Result& r) {
    VersaoGravada v;
    const int i = r.columnIndex("VER_CV");
    v.coluna = i >= 0;
    v.linha = !r.rows.empty();
    if (v.coluna && v.linha && r.rows.front()[i] && !r.rows.front()[i]->empty())
        v.valor = std::stoi(*r.rows.front()[i]);
    return v;
}
}  // namespace

VersaoGravada leVersaoGravada(fb::Attachment& db) { return versaoDe(db.query(kLeVersao)); }

namespace {

Inferencia infere(const Catalogo& cat) {
    Inferencia inf;
    for (const auto& e : steps::evidencias())
        if (e.passo > inf.versao && cat.tem(e)) inf = {e.passo, &e};
    return inf;
}

std::vector<std::string> falta(const Catalogo& cat) {
    std::vector<std::string> faltam;
    for (const auto& e : steps::identidade())
        if (!cat.tem(e)) faltam.push_back(e.descricao());
    return faltam;
}

}  // namespace

Inferencia infereVersao(fb::Attachment& db) { return infere(Catalogo(db)); }

std::vector<std::string> faltaIdentidade(fb::Attachment& db) { return falta(Catalogo(db)); }

std::string maisNovaQueOPrograma(int versao) {
    return "O banco de dados está na versão " + std::to_string(versao) + ", mais nova que a deste programa (" +
           std::to_string(steps::kUltimaVersao) + "). Use a versão mais recente do CVTORV.";
}

Plano verifica(Conversao& conv, RunUi& ui, bool existe, bool perguntaConexoes, bool naCopia) {
    DataModule1& dm = conv.dm();
    Plano p;
    p.existe = existe;
    dm.databaseSenhas = dm.dirExe + "QXPLENUC.FDB";
    const std::string& servidor = dm.credenciais.servidor;
    const std::string onde = servidor.empty() ? " (motor embutido, sem servidor)" : " no servidor " + servidor;
    if (!existe) {
        // Nothing is created before the security database is known to open.
        abre(&DataModule1::abreSenhas, dm, "o banco de segurança " + dm.databaseSenhas + onde);
        p.muda = true;
        return p;
    }
    dm.fechaPrincipal();
    dm.databasePrincipal = conv.vgb_dirBD;
    abre(&DataModule1::abrePrincipal, dm, "o banco de dados " + conv.vgb_dirBD + onde);
    abre(&DataModule1::abreSenhas, dm, "o banco de segurança " + dm.databaseSenhas + onde);
    fb::Attachment& db = dm.conPrincipal;

    // A database at the last version or beyond is not changed: nothing to guard.
    p.gravada = versaoDe(conv.leituras().consulta(db, kLeVersao, "versão gravada em OP_PARAM"));
    if (p.gravada.efetiva() >= steps::kUltimaVersao) return p;
    p.muda = true;

    const Catalogo cat(db);
    if (const auto faltam = falta(cat); !faltam.empty())
        throw Recusa("O banco de dados " + conv.vgb_dirBD + " não é do TORV: faltam " + junta(faltam) +
                     ". Nada foi alterado.");

    p.inferida = infere(cat);
    const int s = p.gravada.efetiva(), n = p.inferida.versao;
    // Without VER_CV and without later objects: an old database, run as always.
    // One below: a step cut off in the middle, which this run resumes.
    if (n > s + 1) {
        const std::string achado = p.gravada.descreve() + ", mas o banco já tem " + p.inferida.prova->descricao() +
                                   " (passo " + std::to_string(n) + ")";
        const auto informada = ui.versaoInformada();
        if (informada && *informada != n)
            throw Recusa(achado + ": a versão informada (" + std::to_string(*informada) +
                         ") não confere com a do banco (" + std::to_string(n) + "). Nada foi alterado.");
        if (!informada && !pergunta(conv, ui, Pergunta::VersaoInferida,
                                    achado + ".\rContinuar a partir da versão " + std::to_string(n) + "?"))
            throw Cancelada(nomeDa(Pergunta::VersaoInferida),
                            achado +
                                ". A conversão foi recusada para não repetir passos já aplicados; "
                                "nada foi alterado. Para continuar a partir da versão " +
                                std::to_string(n) + ", confirme essa versão.");
        p.retomaDe = n;
    }

    if (perguntaConexoes) {
        if (const auto outras = outrasConexoes(db, true); !outras.empty()) {
            std::string lista;
            std::vector<std::string> quem;
            for (const auto& c : outras) {
                quem.push_back(descreve(c));
                lista += "\r  " + quem.back();
            }
            const std::string quantas = std::to_string(outras.size()) + (outras.size() == 1 ? " conexão" : " conexões");
            if (!pergunta(conv, ui, Pergunta::OutrasConexoes,
                          "Há outras conexões ao banco de dados " + conv.vgb_dirBD + " (" + quantas + "):" + lista +
                              (naCopia ? "\rA conversão numa cópia tira o banco de dados de uso: "
                                         "essas conexões serão desfeitas e o que não gravaram se perde."
                                       : "") +
                              "\rContinuar mesmo assim?"))
                throw Cancelada(
                    nomeDa(Pergunta::OutrasConexoes),
                    "Há outras conexões ao banco de dados " + conv.vgb_dirBD + ":" + lista + "\rNada foi alterado.");
            conv.registro.outrasConexoes(quem);
        }
    }
    return p;
}

void gravaVersaoAcordada(fb::Attachment& db, int versao) { gravaVersao(db, versao); }

std::string antesDeMudar(Conversao& conv, RunUi& ui, bool existe, std::optional<int>* naCopia) {
    Plano p;
    try {
        p = verifica(conv, ui, existe, true, naCopia != nullptr);
    } catch (...) {
        // A refused run leaves nobody attached to either database.
        conv.dm().fechaPrincipal();
        conv.dm().fechaSenhas();
        throw;
    }
    if (!p.existe || !p.muda) return "";
    // The last question, on the rows as they stand and the version the run starts from.
    try {
        if (!conv.confirmaLinhasRecusadas(p.retomaDe.value_or(p.gravada.efetiva())))
            throw Cancelada(nomeDa(Pergunta::LinhasRecusadas),
                            "Conversão cancelada: há linhas que os próximos passos recusam. Nada foi alterado.");
    } catch (...) {
        conv.dm().fechaPrincipal();
        conv.dm().fechaSenhas();
        throw;
    }
    conv.registro.modo(conv.modo);
    std::string copia;
    if (naCopia) {
        *naCopia = p.retomaDe;
        return "";
    }
    if (copiaLigada(conv.dm().dirExe))
        copia = copiaAntes(conv.dm(), ui, conv.vgb_dirBD, p.gravada.efetiva(), &conv.registro);
    if (p.retomaDe) gravaVersao(conv.dm().conPrincipal, *p.retomaDe);
    return copia;
}

}  // namespace engine
