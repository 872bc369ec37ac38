// Source texts (triggers, procedures, views, checks, defaults, computed
// columns) as Firebird reads them: what two texts must share to be the same
// code, the one-line form the messages show, and the lines a whole
// difference is shown by.
#pragma once

#include <string>
#include <vector>

namespace engine::conferencia {

// The one-line form: blanks and line ends collapse to one blank, and none is
// kept beside punctuation; string literals, quoted identifiers and comments
// keep their text.
std::string normalizaFonte(const std::string& fonte);

// The form in which two sources compare as Firebird reads them: the one-line
// form with the case folded outside string literals, quoted identifiers and
// comments (identifiers and keywords are read in upper case), and the end of
// a line comment kept as a line end. Same length as normalizaFonte's.
std::string formaLida(const std::string& fonte);

// Whether two sources are the same code.
bool mesmaFonte(const std::string& a, const std::string& b);

// A source as the schema keeps it: its lines, CR LF and CR read as line ends,
// blanks at the end of each line and blank lines around the text dropped.
std::string fonteEmLinhas(const std::string& fonte);

// The lines of a text (one empty line for an empty text).
std::vector<std::string> linhas(const std::string& texto);

}  // namespace engine::conferencia
