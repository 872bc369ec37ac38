// The catalogue probes of the guarded statement forms.
#include "engine/verificacoes/probes.h"

namespace engine {

// Quotes a name as an SQL string literal in upper case. Only ASCII a to z are raised, and each
// quote is doubled, so o'k becomes 'O''K'. Accented and other bytes pass unchanged.
std::string literalNome(const std::string& nome) {
    std::string out = "'";
    for (char c : nome) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

// Splits on CR, LF or CRLF and ends every line with CRLF, with a CRLF pair counting as a single
// break. For example, "a\r\nb\nc" gives "a\r\nb\r\nc\r\n". Empty lines between two breaks are
// kept.
std::string comoLinhas(const std::string& texto) {
    std::string out;
    std::string linha;
    for (size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c == '\r' || c == '\n') {
            out += linha + "\r\n";
            linha.clear();
            if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
        } else {
            linha += c;
        }
    }
    // A last piece without a break still gets its CRLF, while text that already ends in a break
    // adds nothing more.
    if (!linha.empty()) out += linha + "\r\n";
    return out;
}

// Each appended piece of a probe is a new line of the query text.
static void addLinha(std::string& sql, const std::string& linha) { sql += "\r\n" + linha; }

// Each non-empty argument adds one AND filter on its own line. With all three empty, the probe
// returns every row of RDB$RELATION_FIELDS, since the base WHERE is only 1=1.
std::string sondaColuna(const std::string& tab, const std::string& campo, const std::string& dom) {
    std::string sql =
        " select *                                                          \r"
        " from rdb$relation_fields                                          \r"
        " where  1=1                                                            ";
    if (!tab.empty()) addLinha(sql, " AND RDB$RELATION_FIELDS.rdb$relation_name = " + literalNome(tab) + "       ");
    if (!campo.empty())
        addLinha(sql,
                 "   AND                                                             \r"
                 " RDB$RELATION_FIELDS.RDB$FIELD_NAME = " +
                     literalNome(campo) + "     ");
    if (!dom.empty())
        addLinha(sql,
                 "   AND                                                             \r"
                 " RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = " +
                     literalNome(dom) + "     ");
    return sql;
}

// With 'F' the probe asks for a FOREIGN KEY constraint named chave, with tab matched on the
// CONSTRAINTSDESTINO alias. Any other tipo asks for a PRIMARY KEY named chave on tab.
std::string sondaChave(const std::string& tab, const std::string& chave, char tipo) {
    if (tipo == 'F')
        return " SELECT DISTINCT                                                            \r"
               "  CONSTRAINTSDESTINO.RDB$RELATION_NAME AS TABLE_NAME,                       \r"
               "  RDB$CONST_NAME_UQ AS R_CONSTRAINT_NAME,                                   \r"
               "  INDICES.RDB$FIELD_NAME AS COLUMN_NAME,                                    \r"
               "  CONSTRAINTSORIGEM.RDB$CONSTRAINT_NAME AS CONSTRAINT_NAME                  \r"
               "  FROM                                                                      \r"
               "  RDB$RELATION_CONSTRAINTS CONSTRAINTSORIGEM,                               \r"
               "  RDB$RELATION_CONSTRAINTS CONSTRAINTSDESTINO,                              \r"
               "  RDB$INDEX_SEGMENTS INDICES,                                               \r"
               "  RDB$REF_CONSTRAINTS RELACIONAMENTOS                                       \r"
               "  WHERE                                                                     \r"
               "  CONSTRAINTSDESTINO.RDB$RELATION_NAME = " +
               literalNome(tab) + "      \r" +
               "  AND                                                                       \r"
               "  CONSTRAINTSORIGEM.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'                   \r"
               "  AND                                                                       \r"
               "  CONSTRAINTSORIGEM.RDB$INDEX_NAME = INDICES.RDB$INDEX_NAME                 \r"
               "  AND                                                                       \r"
               "  CONSTRAINTSORIGEM.RDB$CONSTRAINT_NAME = RELACIONAMENTOS.RDB$CONSTRAINT_NAME  \r"
               "  AND                                                                          \r"
               "  CONSTRAINTSORIGEM.RDB$CONSTRAINT_NAME = " +
               literalNome(chave) + "      ";
    return " SELECT RDB$CONSTRAINT_NAME                                   \r"
           " FROM RDB$RELATION_CONSTRAINTS                                \r"
           " WHERE (RDB$CONSTRAINT_TYPE = 'PRIMARY KEY')                \r"
           "        AND (RDB$RELATION_NAME =" +
           literalNome(tab) + ")\r" +
           "        AND                                                   \r"
           "        (RDB$CONSTRAINT_NAME=" +
           literalNome(chave) + ")";
}

// Ends in a semicolon, unlike the other probes.
std::string sondaGerador(const std::string& generator) {
    return " SELECT RDB$GENERATOR_NAME                 \r"
           " FROM RDB$GENERATORS                       \r"
           " WHERE                                     \r"
           " RDB$GENERATOR_NAME=" +
           literalNome(generator) + ";";
}

// Gives the result column each probe is read by: 'F' matches sondaChave's TABLE_NAME alias, 'P'
// its primary-key select and 'G' sondaGerador. Any other form gets the column probe's
// rdb$relation_name.
std::string colunaSonda(char forma) {
    switch (forma) {
        case 'F': return "TABLE_NAME";
        case 'P': return "RDB$CONSTRAINT_NAME";
        case 'G': return "RDB$GENERATOR_NAME";
        default: return "rdb$relation_name";
    }
}

}  // namespace engine
