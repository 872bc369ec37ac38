// The check of ToRv.ini's lines before any value is used: the reader of the
// file skips a line it cannot read, cuts one that is too long and joins an
// indented line to the value above it, so a path broken in two or a key
// mistyped would silently name another database or setting. A line that is
// not a section, a comment or key=value, or a known key with a value it does
// not take, stops the run naming the line; a key of [DATABASE] the tool does
// not know is only said (the file belongs to the host application, which may
// keep keys of its own there).
#pragma once

#include <string>
#include <vector>

namespace engine {

// The longest line the reader takes whole, in bytes (an accented letter takes two).
int limiteLinhaIni();

struct ChecagemIni {
    std::vector<std::string> avisos;  // one sentence each: the unknown or repeated keys
};

// `texto`: the file as UTF-8; `ini`: its path, for the messages. Refusals
// throw ErroExecucao naming the file and the line. A line that may hold the
// password (SENHA's, or one right after it) is never quoted.
ChecagemIni checaIni(const std::string& texto, const std::string& ini);

}  // namespace engine
