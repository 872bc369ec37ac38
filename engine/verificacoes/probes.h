// The catalogue probes of the guarded statement forms, text for text.
#pragma once

#include <string>

namespace engine {

// Upper-cases a–z and makes an SQL string literal (quotes doubled).
std::string literalNome(const std::string& nome);

std::string sondaColuna(const std::string& tab, const std::string& campo, const std::string& dom);
std::string sondaChave(const std::string& tab, const std::string& chave, char tipo);
std::string sondaGerador(const std::string& generator);
// Name of the column each probe's answer is read from.
std::string colunaSonda(char forma);  // 'C' column, 'F', 'P', 'G'

// A statement as the statement object passes it on: its lines (split at CR,
// LF or CR LF), each followed by CR LF.
std::string comoLinhas(const std::string& texto);

}  // namespace engine
