// The migration steps as data: each step is an ordered list of statements,
// each with the guard that decides whether it runs, and of the few actions the
// run driver takes between them.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace steps {

constexpr int kUltimaVersao = 45;  // number of the last step, the target version

enum class Guard {
    None,        // ExecSql(comandoSql)
    Column,      // ExecSql(comandoSql, tab, campo, dom): runs when no such column/table/domain use
    Constraint,  // ExecSql(comandoSql, tab, chave, tipo): runs when the named FK ('F') / PK ('P') is absent
    Generator,   // ExecSql(comandoSql, generator, GENID): runs when the generator is absent
};

// Refusals of this server for which a statement carries another way to the
// same end state.
enum class Recusa {
    EscritaSistema,  // direct writes to the system tables are not allowed
    NulosPresentes,  // NOT NULL cannot be added to a column of a table with rows
};

struct Alternativa {
    Recusa quando;
    std::vector<std::string> comandos;  // run instead, each through the same frame
};

// A list's share of a read that serves several lists before the first step
// (steps/passagens.cpp): the read's rows start with the part they belong to;
// the list takes the rows of its part, without that first column, as its own
// query would have returned them.
struct Parte {
    std::string passagem;  // the shared read ("" none: the list's own query)
    std::string parte;     // the value of its first column for this list
};

// The query of a shared read, by name.
const std::string& passagemConjunta(const std::string& nome);

// A key, unique constraint, foreign key or NOT NULL that a step makes over
// rows that may already be there, with the query that finds the rows that
// would refuse it. Kept in one table (steps/restricoes.cpp) and attached by
// name to the statement that makes it.
struct Restricao {
    char tipo = 0;                         // 'P' primary key, 'U' unique, 'F' foreign key, 'N' NOT NULL
    std::string tabela, nome;              // nome: the constraint, or for 'N' the column
    std::vector<std::string> colunas;      // 'P', 'U', 'F': the key's columns in order
    std::string regraDelete, regraUpdate;  // 'F': "CASCADE" or "" (RESTRICT)
    // One row per refused key: its values, then the number of rows holding it.
    std::string recusadas;
    // The same before the step ran, when the rows are found another way then;
    // "" means `recusadas`, "-" means nothing to check before the step.
    std::string recusadasAntes;
    Parte conjunta;       // before the step, read with other lists instead
    std::string rotulo;   // the columns `recusadas` shows, as the list names them
    std::string motivo;   // why such rows are refused
    std::string depende;  // a key that must be in place first ("" none)
    int passo = 0;        // filled by the catalogue: the step that makes it
};

// What stops a fill, or leaves rows of it unfilled: the rows found by
// `consulta` (key values, then the number of rows holding them).
struct Impedimento {
    std::string consulta;
    std::string quando;       // one row when the rows matter at all ("" always): asked first
    std::string rotulo;       // the columns `consulta` shows ("" when it shows a table's row count)
    std::string motivo;       // why such rows stop the fill
    std::string relatadoPor;  // a required constraint whose own list names these rows ("" none)
    // One row when the fill statement itself fails on such rows (a singleton
    // select, a foreign key in place): once it ran without an error there
    // are none, and the rows are not read again ("" they are).
    std::string recusadasPeloComando;
    Parte conjunta;  // before the step, read with other lists instead
};

// A statement that fills a column from rows a plant holds. Kept in one table
// (steps/preenchimentos.cpp) and attached by name to the statement. While
// rows stop it, the column carries a mark, and a later run fills the rows
// still empty once the rows allow it.
struct Preenchimento {
    std::string tabela, coluna;
    std::string descricao;                  // what the fill does, as the list and the alerts say it
    std::vector<Impedimento> impedimentos;  // checked now
    std::vector<Impedimento> antesDoPasso;  // the same before the step ran (only baseline columns)
    std::string reparo;                     // the fill again, for the rows still empty only
    // One row when the fill is evidently unfinished without a mark ("" none):
    // then no mark is written.
    std::string pendente;
    int passo = 0;  // filled by the catalogue
};

// Rows or values a step drops or replaces by design, named before the run
// and after it.
struct Descarte {
    std::string tabela;
    std::string descricao;               // "períodos de custo do primeiro formato (por produto)"
    std::string efeito = "descartadas";  // what the step does to them, as the texts say it
    std::string existe;                  // one row when the table is in the form whose rows go
    std::string linhas;                  // one row per dropped row: the values that name it
    // `linhas` gives every row, a value to replace and its replacement last:
    // the rows whose two last values are the same (both null included) are
    // not dropped and are left out.
    bool soDiferentes = false;
    std::string rotulo;  // the columns `linhas` shows
    int passo = 0;       // filled by the catalogue
};

struct Statement {
    std::string sql;
    Guard guard = Guard::None;
    std::string tab;   // Column, Constraint: table
    std::string name;  // Column: column; Constraint: constraint; Generator: generator
    std::string dom;   // Column: domain
    char tipo = 0;     // Constraint: 'F' or 'P'
    std::vector<Alternativa> alternativas;
    bool noBancoSenhas = false;  // sent over the security-database connection
    // Runs only when this query returns a row (on top of the guard above):
    // what makes a repeated statement find its own end state and stay quiet.
    std::string somenteSe;
    // The statement makes this constraint: skipped while it is in place in its
    // final form, and when rows would refuse it (one alert naming them).
    std::optional<Restricao> restricao;
    // Drops what `restricao` replaces; run with the statement in one
    // transaction, so that the old constraint stays unless the new one is made.
    std::string remove;
    // The statement fills a column from the rows: checked, marked and finished later.
    std::optional<Preenchimento> preenchimento;
    // The statement drops these rows by design: named before and after.
    std::optional<Descarte> descarte;
};

enum class Action {
    ProgressTick,  // progress position + 1
    ChooseFlow,    // flow question, then the chosen set of flow rows
    MarkerOn,      // shutdown marker created, status "Desliga criado ."
    MarkerOff,     // shutdown marker removed, status "Desliga removido."
    Notice,        // text queued for the end of the run
    Message,       // text shown at once (Ok button)
};

struct DriverAction {
    Action what;
    std::string text;
};

using Item = std::variant<Statement, DriverAction>;

struct Step {
    int number = 0;
    std::vector<Item> items;
};

// Builders named after the guard forms.
Statement sql(std::string comandoSql);
Statement coluna(std::string comandoSql, std::string tab, std::string campo, std::string dom = "");
Statement tabela(std::string comandoSql, std::string tab);
Statement dominio(std::string comandoSql, std::string dom);
Statement fk(std::string comandoSql, std::string tab, std::string chave);
Statement pk(std::string comandoSql, std::string tab, std::string chave);
Statement gerador(std::string comandoSql, std::string generator);
// A direct system-table write with the DDL that replaces it on servers that refuse it.
Statement sistema(std::string comandoSql, std::vector<std::string> ddlEquivalente);
// The statement with another way to its end state when the server refuses it so.
Statement senao(Statement s, Recusa quando, std::vector<std::string> comandos);
DriverAction acao(Action what, std::string text = "");
// Runs only when `consulta` returns a row.
Statement quando(Statement s, std::string consulta);
// The statement makes the named constraint of the table of required constraints.
Statement exige(Statement s, const std::string& restricao);
// Replaces a constraint: `remove` drops the old one, `cria` makes the new one
// (the named required constraint), both in one transaction.
Statement troca(std::string remove, std::string cria, const std::string& restricao);
// Queries for quando(): one row when the catalogue or the rows are so.
std::string haColuna(const std::string& tab, const std::string& col);
std::string semColuna(const std::string& tab, const std::string& col);
std::string colunaAnulavel(const std::string& tab, const std::string& col);
std::string haRestricao(const std::string& tab, const std::string& nome);
std::string haTabela(const std::string& tab);
std::string semTabela(const std::string& tab);  // no table or view of that name
std::string haGatilho(const std::string& nome);
std::string semGatilho(const std::string& nome);
std::string semExcecao(const std::string& nome);
std::string semLinha(const std::string& tab, const std::string& condicao);
// The required constraints, by name ('N': "TABLE.COLUMN"); throws on an unknown name.
const Restricao& restricaoExigida(const std::string& nome);
// Every statement of the catalogue that makes a required constraint, in step order.
std::vector<const Statement*> comRestricao();
// The statement fills the named column ("TABLE.COLUMN") of the table of fills.
Statement preenche(Statement s, const std::string& nome);
// The statement drops the named rows of the table of drops.
Statement descarta(Statement s, const std::string& nome);
// Every statement that fills a column, and every one that drops rows, in step order.
std::vector<const Statement*> comPreenchimento();
std::vector<const Statement*> comDescarte();
// The commands a statement runs instead when refused for that reason (empty: none).
const std::vector<std::string>& comandosSe(const Statement& s, Recusa quando);

// Steps 1..45, index = number - 1. Step 15 is applied by execSQL15 with its
// own gate; its entry holds its statements.
const std::vector<Step>& catalogo();

// The units that fill the catalogue (one per group of steps).
void passos01a14(std::vector<Step>& out);
void passo15(std::vector<Step>& out);
void passos16a27(std::vector<Step>& out);
void passos28a35_37_38(std::vector<Step>& out);  // without 36
void passos36_44_45(std::vector<Step>& out);     // 36, 44, 45
void passos39a43(std::vector<Step>& out);

// Pre-registered flow rows (one unguarded insert each, in order).
std::vector<std::string> InsertFluxo1();
std::vector<std::string> InsereFluxo2();
std::vector<std::string> InsereFluxo3();
// The inserts of the chosen set (1-3; none otherwise), each skipped while its
// row is already there, so that a repeated step adds nothing twice.
std::vector<Statement> fluxoEscolhido(int fluxo);

}  // namespace steps
