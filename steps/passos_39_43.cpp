// Steps 39 to 43: the short-lived vulcanization trigger, the release and
// maintenance histories and the loading-map tables.
#include "steps/catalogue.h"

namespace steps {

// Returns the whole trigger as one statement, its lines joined by carriage returns; the PSQL body
// holds its own semicolons, so it goes out as a single sql item. CREATE OR ALTER lets step 39 run
// again over a trigger already there. The trigger fires after every update of OP_VULCA, but does
// its select only when the new ENCERRADO is 'S', and it writes no row.
std::string sqlConverte39() {
    // Counts the closings of the load when a vulcanization is closed; the
    // count is not used yet, and step 40 drops the trigger again.
    return "   CREATE OR ALTER TRIGGER TRG_OP_VULC_ENCERRADO FOR OP_VULCA  ACTIVE AFTER UPDATE POSITION 0\r"
           "AS\r"
           "declare variable qtde numeric(18,4);\r"
           "begin\r"
           "  if ((new.encerrado is not null) and (new.encerrado = 'S')) then\r"
           "  begin\r"
           "    select count(*) from op_encauto_t t\r"
           "     where t.cod_ini = new.iniciado\r"
           "      into :qtde;\r"
           "  end\r"
           "end";
}

// Step 41 makes the maintenance history in a fixed order: generator, table, then its primary key
// and its foreign key to OP_CADPNEU. The keys must follow the table they alter, and the foreign
// key names its backing index with USING INDEX. Each helper gets the name of the object its
// statement makes. Nothing here reads the generator or writes a row.
std::vector<Item> ExecSqlConverte41() {
    return {
        gerador("CREATE GENERATOR GEN_HIST_MANU_OP_ID;", "GEN_HIST_MANU_OP_ID"),
        tabela(
            "CREATE TABLE HIST_MANU_OP (CODIGO    bigint not null, operacao  int not null,DATA  DATE not null,HORA  "
            "TIME not null,COD_PNEU  NUMERIC(10,0) not null,USUARIO CHAR(30),COD_USUARIO  NUMERIC(14,0) not null ); ",
            "HIST_MANU_OP"),
        pk("ALTER TABLE HIST_MANU_OP ADD CONSTRAINT PK_HIST_MANU_OP PRIMARY KEY (CODIGO)", "HIST_MANU_OP",
           "PK_HIST_MANU_OP"),
        fk(" ALTER TABLE HIST_MANU_OP ADD CONSTRAINT FK_HIST_MANU_OP_1 FOREIGN KEY (COD_PNEU) REFERENCES OP_CADPNEU "
           "(COD_PNEU) \r   USING INDEX FK_HIST_MANU_OP_CADPNEU; ",
           "HIST_MANU_OP", "FK_HIST_MANU_OP_1"),
    };
}

std::vector<Item> ExecSqlConverte42() {
    // The column is added without NOT NULL or a default, so rows already in HIST_LIB_FLUX keep it
    // null.
    return {
        coluna(" ALTER TABLE HIST_LIB_FLUX \r ADD COD_USUARIO NUMERIC(14,0) ", "HIST_LIB_FLUX", "COD_USUARIO"),
    };
}

// The order is needed. The two domains come first because both tables type columns with them.
// OP_MAPA_CARREGAMENTO gets its primary key before FK_OPMACADET_2 and FK_HIST_MAPA_CAR_2 reference
// its CODIGO. Column types such as cod_operacao, COD_USUARIO, COD_PNEU, DATA and reprocesso are
// not SQL types, so they rely on domains of those names already in the database.
// HIST_CANC_MAPA_CARREGAMENTO repeats the detail's columns and adds DATA, HORA and the two _EX
// user columns.
std::vector<Item> ExecSqlConverte43() {
    // Each table only when it is not there yet, so that a step cut off halfway finishes quietly.
    return {
        dominio("CREATE DOMAIN COD_MAPA_CARREGAMENTO AS  NUMERIC(10,0);", "COD_MAPA_CARREGAMENTO"),
        dominio("CREATE DOMAIN COD_DET_MAPA_CARREGAMENTO AS  NUMERIC(10,0);", "COD_DET_MAPA_CARREGAMENTO"),
        gerador("CREATE GENERATOR GEN_OP_MAPA_CARREGAMENTO_ID;", "GEN_OP_MAPA_CARREGAMENTO_ID"),
        gerador("CREATE GENERATOR GEN_OP_DET_MAPA_CARREGAMENTO_ID;", "GEN_OP_DET_MAPA_CARREGAMENTO_ID"),
        tabela("CREATE TABLE OP_MAPA_CARREGAMENTO (  CODIGO    COD_MAPA_CARREGAMENTO not null,     cod_operacao  "
               "cod_operacao not null,          DATA  DATE not null,                          HORA  TIME not null,     "
               "                     USUARIO CHAR(30),                             COD_USUARIO  COD_USUARIO   );       "
               "           ",
               "OP_MAPA_CARREGAMENTO"),
        pk("ALTER TABLE OP_MAPA_CARREGAMENTO ADD CONSTRAINT PK_OP_MAPA_CARREGAMENTO PRIMARY KEY (CODIGO)",
           "OP_MAPA_CARREGAMENTO", "PK_OP_MAPA_CARREGAMENTO"),
        fk(" ALTER TABLE OP_MAPA_CARREGAMENTO ADD CONSTRAINT   FK_OP_MAPA_CAR_2 FOREIGN KEY (COD_OPERACAO) REFERENCES "
           "OP_CADOPERACAO (COD_OPERACAO)  USING INDEX FK_OP_MAPA_CAR_OP_CADOPERACAO;",
           "OP_MAPA_CARREGAMENTO", "FK_OP_MAPA_CAR_2"),
        tabela("CREATE TABLE OP_MAPA_CARREGAMENTO_DET (          CODIGO    COD_DET_MAPA_CARREGAMENTO not null,   "
               "CODIGO_MAPA    COD_MAPA_CARREGAMENTO not null,  COD_PNEU COD_PNEU not null,  PREVENTREGA DATA,       "
               "REPROCESSO reprocesso ); ",
               "OP_MAPA_CARREGAMENTO_DET"),
        pk("ALTER TABLE OP_MAPA_CARREGAMENTO_DET ADD CONSTRAINT PK_OP_MAPA_CARREGAMENTO_DET PRIMARY KEY (CODIGO)",
           "OP_MAPA_CARREGAMENTO_DET", "PK_OP_MAPA_CARREGAMENTO_DET"),
        fk(" ALTER TABLE OP_MAPA_CARREGAMENTO_DET ADD CONSTRAINT FK_OP_MAPA_CAR_DET_1 FOREIGN KEY (COD_PNEU) "
           "REFERENCES OP_CADPNEU (COD_PNEU) \r USING INDEX FK_OP_MAPA_CAR_DET_CADPNEU; ",
           "OP_MAPA_CARREGAMENTO_DET", "FK_OP_MAPA_CAR_DET_1"),
        fk(" ALTER TABLE OP_MAPA_CARREGAMENTO_DET ADD CONSTRAINT FK_OPMACADET_2 FOREIGN KEY (CODIGO_MAPA) REFERENCES "
           "OP_MAPA_CARREGAMENTO (CODIGO) \r USING INDEX FK_OP_MAPA_CAR_DET_MAPA; ",
           "OP_MAPA_CARREGAMENTO_DET", "FK_OPMACADET_2"),
        tabela("CREATE TABLE HIST_CANC_MAPA_CARREGAMENTO (          CODIGO    COD_DET_MAPA_CARREGAMENTO not null,   "
               "CODIGO_MAPA    COD_MAPA_CARREGAMENTO not null,  COD_PNEU COD_PNEU not null,  PREVENTREGA DATA,       "
               "REPROCESSO reprocesso,  DATA  DATE not null,        HORA  TIME not null,        USUARIO_EX CHAR(30),   "
               "        COD_USUARIO_EX  COD_USUARIO   ); ",
               "HIST_CANC_MAPA_CARREGAMENTO"),
        pk("ALTER TABLE HIST_CANC_MAPA_CARREGAMENTO ADD CONSTRAINT PK_HIST_MAPA_CARREGAMENTO PRIMARY KEY (CODIGO)",
           "HIST_CANC_MAPA_CARREGAMENTO", "PK_HIST_MAPA_CARREGAMENTO"),
        fk(" ALTER TABLE HIST_CANC_MAPA_CARREGAMENTO ADD CONSTRAINT FK_HIST_MAPA_CAR_1 FOREIGN KEY (COD_PNEU) "
           "REFERENCES OP_CADPNEU (COD_PNEU) \r USING INDEX FK_HIST_MAP_CADPNEU; ",
           "HIST_CANC_MAPA_CARREGAMENTO", "FK_HIST_MAPA_CAR_1"),
        fk(" ALTER TABLE HIST_CANC_MAPA_CARREGAMENTO ADD CONSTRAINT FK_HIST_MAPA_CAR_2 FOREIGN KEY (CODIGO_MAPA) "
           "REFERENCES OP_MAPA_CARREGAMENTO (CODIGO) \r USING INDEX FK_HIST_MAP_MAPA; ",
           "HIST_CANC_MAPA_CARREGAMENTO", "FK_HIST_MAPA_CAR_2"),
    };
}

// Appends steps 39 to 43 to out in rising number. out is not cleared, so any steps the caller
// pushed before stay in front. Each Step pairs its number with the items run for it.
void passos39a43(std::vector<Step>& out) {
    // Step 39 has one item, the trigger text itself.
    out.push_back({39, {sql(sqlConverte39())}});
    // Step 40 makes HIST_LIB_ACES in the same order step 41 uses for HIST_MANU_OP. Its table has a
    // STATUS column and no COD_USUARIO. The trigger of step 39 is dropped as the last item.
    out.push_back({40,
                   {
                       gerador("CREATE GENERATOR GEN_HIST_LIB_ACES_ID;", "GEN_HIST_LIB_ACES_ID"),
                       tabela("CREATE TABLE HIST_LIB_ACES (CODIGO    bigint not null, STATUS  CHAR(1) not null,DATA  "
                              "DATE not null,HORA  TIME not null,COD_PNEU  NUMERIC(10,0) not null,USUARIO CHAR(30) ); ",
                              "HIST_LIB_ACES"),
                       pk("ALTER TABLE HIST_LIB_ACES ADD CONSTRAINT PK_HIST_LIB_ACES PRIMARY KEY (CODIGO)",
                          "HIST_LIB_ACES", "PK_HIST_LIB_ACES"),
                       fk(" ALTER TABLE HIST_LIB_ACES ADD CONSTRAINT FK_HIST_LIB_ACES_1 FOREIGN KEY (COD_PNEU) "
                          "REFERENCES OP_CADPNEU (COD_PNEU) \r USING INDEX FK_HIST_LIB_ACES_OP_CADPNEU; ",
                          "HIST_LIB_ACES", "FK_HIST_LIB_ACES_1"),
                       // Also removes the trigger a conversion that stopped at 39 left behind.
                       sql("DROP TRIGGER  TRG_OP_VULC_ENCERRADO;"),
                   }});
    // Steps 41 to 43 take their items from the functions above, which the header also declares.
    out.push_back({41, ExecSqlConverte41()});
    out.push_back({42, ExecSqlConverte42()});
    out.push_back({43, ExecSqlConverte43()});
}

}  // namespace steps
