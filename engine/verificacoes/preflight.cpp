// The checks and questions before the first change of a run.
#include "engine/verificacoes/preflight.h"

#include <filesystem>
#include <set>
#include <utility>

#include "engine/execucao/erro_execucao.h"
#include "engine/execucao/interrupcao.h"
#include "engine/execucao/run_ui.h"
#include "engine/modos/copia.h"
#include "engine/verificacoes/caminho_banco.h"
#include "engine/verificacoes/outras_conexoes.h"
#include "steps/catalogue.h"

namespace engine {

namespace {

// Joins with ", " between items. An empty vector gives "" and a single item stands alone.
std::string junta(const std::vector<std::string>& v) {
    std::string t;
    for (size_t i = 0; i < v.size(); ++i) t += (i ? ", " : "") + v[i];
    return t;
}

// Keeps the first column of every row, with a null read as "". Duplicates collapse, so a name
// found in two rows counts once.
std::set<std::string> nomes(fb::Transaction& t, const std::string& sql) {
    std::set<std::string> s;
    for (const auto& r : t.query(sql).rows) s.insert(r.at(0).value_or(""));
    return s;
}

// The catalogue read once, in one transaction (each transaction started is a
// synchronous write of the header page): every name an evidence can point to.
struct Catalogo {
    // Names are TRIMmed because the system tables pad them with blanks. Columns are kept as
    // "TABLE.COLUMN" so tem can look a column up under its own table.
    std::set<std::string> tabelas, visoes, colunas, geradores, gatilhos, dominios, restricoes;
    explicit Catalogo(fb::Attachment& db) {
        fb::Transaction t = db.begin();
        // Views and tables are told apart by RDB$VIEW_BLR: a view has one, a table has none.
        tabelas = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NULL");
        visoes = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$VIEW_BLR IS NOT NULL");
        colunas = nomes(t, "SELECT TRIM(RDB$RELATION_NAME) || '.' || TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS");
        geradores = nomes(t, "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS");
        gatilhos = nomes(t, "SELECT TRIM(RDB$TRIGGER_NAME) FROM RDB$TRIGGERS");
        dominios = nomes(t, "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$FIELDS");
        restricoes = nomes(t, "SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS");
        // All seven reads share the one transaction, committed only after the last read.
        t.commit();
    }
    // Exact lookups only. For example, tabela "OP_PARAM" with nome "VER_CV" is looked up as
    // "OP_PARAM.VER_CV", so the same column name under another table does not count.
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
        // Reached only for a tipo outside the listed ones, which counts as absent.
        return false;
    }
};

// An opening failure says first what was being opened, then the server's text.
void abre(void (DataModule1::*abreCon)(), DataModule1& dm, const std::string& oque) {
    // Only fb::Error is rewrapped: the Portuguese first line names what was being opened and the
    // server's text goes second. Other exceptions pass through unchanged.
    try {
        (dm.*abreCon)();
    } catch (const fb::Error& e) {
        throw ErroExecucao("Não foi possível abrir " + oque, e.what());
    }
}

void gravaVersao(fb::Attachment& db, int v) {
    const std::string n = std::to_string(v);
    // COUNT comes back as text, so "0" means the table is empty. Only the first row, found by its
    // RDB$DB_KEY, is updated, and any other rows keep their VER_CV. An empty table gets a new row
    // with COD_PARAM 1.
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
        case Pergunta::Travessia: return "banco de dados no formato de outra versão do Firebird";
    }
    // Reached only for a value outside the four listed.
    return "pergunta";
}

bool pergunta(Contexto& conv, RunUi& ui, Pergunta p, const std::string& texto) {
    const bool sim = ui.confirma(p, texto);
    // A signal closes the open question: its "Não" is nobody's answer.
    if (interrupcaoPedida()) {
        conv.registroExecucao().perguntaInterrompida(texto);
        throw Interrompida(conv.passoAtual());
    }
    // Only answered questions reach here, and they are logged with their yes or no.
    conv.registroExecucao().pergunta(texto, sim);
    return sim;
}

std::string VersaoGravada::descreve() const {
    // Checked from the coarsest absence down: no column, then no row, then no value.
    if (!coluna) return "OP_PARAM não tem a coluna VER_CV";
    if (!linha) return "OP_PARAM não tem linha";
    if (!valor) return "VER_CV vazio";
    return "VER_CV é " + std::to_string(*valor);
}

namespace {
// SELECT * turns a missing VER_CV column into a missing column index rather than a query error.
const char* const kLeVersao = "SELECT * FROM OP_PARAM";

VersaoGravada versaoDe(const fb::Result& r) {
    VersaoGravada v;
    // A negative index means OP_PARAM has no VER_CV column.
    const int i = r.columnIndex("VER_CV");
    v.coluna = i >= 0;
    v.linha = !r.rows.empty();
    // Only the first row counts. A null VER_CV leaves both valor and texto unset, so efetiva reads
    // it as 0.
    if (!v.coluna || !v.linha || !r.rows.front()[i]) return v;
    // A number, as the server renders it; anything else is said as found.
    std::string t = *r.rows.front()[i];
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // Trailing blanks are cut, so a padded "3   " reads as 3. A value made only of blanks counts
    // as empty.
    if (t.empty()) return v;
    // More than six characters, or any non-digit (a sign, a point, a letter), is kept as text for
    // the refusal. For example, "12" gives valor 12, while "-1" and "1.5" give texto. The
    // six-digit cap also keeps stoi within int range.
    if (t.size() > 6 || t.find_first_not_of("0123456789") != std::string::npos) v.texto = t;
    else v.valor = std::stoi(t);
    return v;
}
}  // namespace

// Reads OP_PARAM directly on db, not through the context's reads as verifica does.
VersaoGravada leVersaoGravada(fb::Attachment& db) { return versaoDe(db.query(kLeVersao)); }

namespace {

// Keeps the highest passo whose object exists. Gaps do not matter: with objects of steps 3 and 7
// present and 5 absent, the result is 7. Because the test is strict, among several evidences of
// the same step the first one found present is kept as prova.
Inferencia infere(const Catalogo& cat) {
    Inferencia inf;
    for (const auto& e : steps::evidencias())
        if (e.passo > inf.versao && cat.tem(e)) inf = {e.passo, &e};
    return inf;
}

// Lists every identity object that is absent, described in catalogue order. An empty result means
// all of them are present.
std::vector<std::string> falta(const Catalogo& cat) {
    std::vector<std::string> faltam;
    for (const auto& e : steps::identidade())
        if (!cat.tem(e)) faltam.push_back(e.descricao());
    return faltam;
}

}  // namespace

// Each of these calls reads the whole catalogue anew, in its own transaction.
Inferencia infereVersao(fb::Attachment& db) { return infere(Catalogo(db)); }

std::vector<std::string> faltaIdentidade(fb::Attachment& db) { return falta(Catalogo(db)); }

std::string maisNovaQueOPrograma(int versao) {
    return "O banco de dados está na versão " + std::to_string(versao) + ", mais nova que a deste programa (" +
           std::to_string(steps::kUltimaVersao) + "). Use a versão mais recente do CVTORV.";
}

Plano verifica(Contexto& conv, RunUi& ui, const std::string& banco, bool existe, bool perguntaConexoes, bool naCopia) {
    DataModule1& dm = conv.dm();
    Plano p;
    p.existe = existe;
    // The security database is always the fixed file in the program's folder, set before either
    // branch opens it.
    dm.databaseSenhas = dm.dirExe + "QXPLENUC.FDB";
    const std::string& servidor = dm.credenciais.servidor;
    const std::string onde = servidor.empty() ? " (motor embutido, sem servidor)" : " no servidor " + servidor;
    // For a database still to be created, only the security database is opened, and muda is set
    // without any version being read.
    if (!existe) {
        // Nothing is created before the security database is known to open.
        abre(&DataModule1::abreSenhas, dm, "o banco de segurança " + dm.databaseSenhas + onde);
        p.muda = true;
        return p;
    }
    // Any earlier production attachment is closed first, so the open below attaches to banco.
    dm.fechaPrincipal();
    dm.databasePrincipal = banco;
    try {
        dm.abrePrincipal();
    } catch (const fb::Error& e) {
        // When explicaAbertura gives "", a generic line naming the database and the server is used
        // instead.
        const std::string x = explicaAbertura(e, banco);
        throw ErroExecucao(x.empty() ? "Não foi possível abrir o banco de dados " + banco + onde : x, e.what());
    }
    // Production is opened before security, so a failure to open production is reported first.
    abre(&DataModule1::abreSenhas, dm, "o banco de segurança " + dm.databaseSenhas + onde);
    fb::Attachment& db = dm.conPrincipal;

    // Known as this application's before anything of it is read.
    const Catalogo cat(db);
    const auto faltam = falta(cat);
    const std::string naoEDoTorv = "O banco de dados " + banco + " não é do TORV: faltam " + junta(faltam) +
                                   ". Nada foi alterado; confira se DIRETORIO em " + dm.dirExe +
                                   "ToRv.ini aponta a base de dados do TORV.";
    // Without OP_PARAM no version can be read, so this refuses even where missing identity objects
    // alone would not, such as at the last version.
    if (!cat.tabelas.count("OP_PARAM")) throw Recusa(naoEDoTorv);
    p.gravada = versaoDe(conv.leituras().consulta(db, kLeVersao, "versão gravada em OP_PARAM"));
    // Text in VER_CV is refused before any inference, whatever the catalogue shows.
    if (p.gravada.texto)
        throw Recusa("OP_PARAM.VER_CV de " + banco + " contém \"" + *p.gravada.texto +
                     "\", que não é um número de versão. Nada foi alterado; grave em VER_CV o número da versão do "
                     "banco (0 a " +
                     std::to_string(steps::kUltimaVersao) + ") e execute novamente.");
    p.inferida = infere(cat);
    // A database at the last version or beyond gets no step. One newer than
    // the program, or whose catalogue does not show the last version (a step
    // whose object failed apart), is left wholly alone: not even repaired.
    if (p.gravada.efetiva() >= steps::kUltimaVersao) {
        // semProva counts the evidences whose step lies beyond the inferred version. The example
        // named in the message is evidencias()[size - semProva], the first of the trailing
        // semProva entries.
        int semProva = 0;
        for (const auto& e : steps::evidencias()) semProva += e.passo > p.inferida.versao;
        if (p.gravada.efetiva() > steps::kUltimaVersao) {
            p.intocado = maisNovaQueOPrograma(p.gravada.efetiva());
        } else if (!faltam.empty()) {
            // Nothing to convert and nothing to repair: said in the run log only.
            p.intocado = naoEDoTorv;
            p.intocadoNaTela = false;
        } else if (semProva > 1) {
            p.intocado = p.gravada.descreve() + ", mas " + banco + " não tem o que os passos depois do " +
                         std::to_string(p.inferida.versao) + " criam (como " +
                         steps::evidencias()[steps::evidencias().size() - semProva].descricao() +
                         "): nada foi alterado nem reparado. Confira se DIRETORIO aponta o banco certo, ou grave em "
                         "VER_CV a versão que ele mostra (" +
                         std::to_string(p.inferida.versao) + ") e execute novamente.";
        }
        // This branch never sets muda, so the run applies no step.
        return p;
    }
    // Below the last version, any missing identity object refuses outright.
    if (!faltam.empty()) throw Recusa(naoEDoTorv);
    p.muda = true;

    // s is the stored version (0 when absent or null) and n is the highest step the catalogue
    // proves.
    const int s = p.gravada.efetiva(), n = p.inferida.versao;
    // Without VER_CV and without later objects: an old database, run as always.
    // One below: a step cut off in the middle, which this run resumes.
    if (n > s + 1) {
        const std::string achado = p.gravada.descreve() + ", mas o banco já tem " + p.inferida.prova->descricao() +
                                   " (passo " + std::to_string(n) + ")";
        const auto informada = ui.versaoInformada();
        // A version given up front must equal n. With none given, the user is asked, and a
        // declined answer throws Cancelada.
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
        // Written to OP_PARAM only by antesDeMudar, after every question has been answered.
        p.retomaDe = n;
    }

    if (perguntaConexoes) {
        // Passing true leaves other runs of this tool to the one-run-per-database check.
        if (const auto outras = outrasConexoes(db, true); !outras.empty()) {
            std::string lista;
            std::vector<std::string> quem;
            for (const auto& c : outras) {
                quem.push_back(descreve(c));
                // Lines of the question text are separated by \r, as in the other questions.
                lista += "\r  " + quem.back();
            }
            const std::string quantas = std::to_string(outras.size()) + (outras.size() == 1 ? " conexão" : " conexões");
            if (!pergunta(conv, ui, Pergunta::OutrasConexoes,
                          "Há outras conexões ao banco de dados " + banco + " (" + quantas + "):" + lista +
                              (naCopia ? "\rA conversão numa cópia tira o banco de dados de uso: "
                                         "essas conexões serão desfeitas e o que não gravaram se perde."
                                       : "") +
                              "\rContinuar mesmo assim?"))
                throw Cancelada(nomeDa(Pergunta::OutrasConexoes),
                                "Há outras conexões ao banco de dados " + banco + ":" + lista + "\rNada foi alterado.");
            // Only a list the user accepted is logged here. A declined list goes into the
            // Cancelada message instead.
            conv.registroExecucao().outrasConexoes(quem);
        }
    }
    return p;
}

void gravaVersaoAcordada(fb::Attachment& db, int versao) { gravaVersao(db, versao); }

Plano antesDeMudar(Contexto& conv, RunUi& ui, const std::string& banco, bool existe, const std::string& modo,
                   const std::function<bool(int)>& confirmaLinhas, std::optional<int>* naCopia) {
    Plano p;
    // Any exception from the checks, including Recusa and Cancelada, closes both connections
    // before passing on.
    try {
        p = verifica(conv, ui, banco, existe, true, naCopia != nullptr);
    } catch (...) {
        // A refused run leaves nobody attached to either database.
        conv.dm().fechaPrincipal();
        conv.dm().fechaSenhas();
        throw;
    }
    // A database to be created, or one the run will not change, skips the rows question, the
    // backup and the version write.
    if (!p.existe || !p.muda) return p;
    // The last question, on the rows as they stand and the version the run starts from.
    try {
        // The rows are judged from the agreed version when there is one, otherwise from the stored
        // one. For example, stored 10 resumed at 14 is judged from 14.
        if (!confirmaLinhas(p.retomaDe.value_or(p.gravada.efetiva())))
            throw Cancelada(nomeDa(Pergunta::LinhasRecusadas),
                            "Conversão cancelada: há linhas que os próximos passos recusam. Nada foi alterado.");
    } catch (...) {
        conv.dm().fechaPrincipal();
        conv.dm().fechaSenhas();
        throw;
    }
    // The mode is logged only after the last question has been answered.
    conv.registroExecucao().modo(modo);
    // On a copy, the agreed version is handed back for the copy instead of being written, and no
    // backup is made.
    if (naCopia) {
        *naCopia = p.retomaDe;
        return p;
    }
    // The backup is taken before the version is written, so it holds VER_CV as it was found.
    if (copiaLigada(conv.dm().dirExe))
        p.copia = copiaAntes(conv.dm(), ui, banco, p.gravada.efetiva(), &conv.registroExecucao());
    if (p.retomaDe) gravaVersao(conv.dm().conPrincipal, *p.retomaDe);
    return p;
}

}  // namespace engine
