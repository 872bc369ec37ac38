// The host application's folder: the one holding ToRv.ini and QXPLENUC.FDB,
// where the shutdown marker goes. Found the same way by the window and the
// console; the folder the window worked with is remembered per user.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

struct PastaTorv {
    enum class Origem { Opcao, Executavel, Lembrada, Nenhuma };
    std::string dir;  // with its trailing separator; empty when none was found
    Origem origem = Origem::Nenhuma;
    std::vector<std::string> procuradas;  // the folders looked at, in order, when none was found
};

// In this order: `opcao` (--dir) as given; the executable's folder when it
// holds ToRv.ini; the remembered folder when it holds ToRv.ini.
PastaTorv achaPasta(const std::optional<std::string>& opcao, const std::string& dirExe);

// Whether `dir` (with its trailing separator) holds ToRv.ini.
bool temConfiguracao(const std::string& dir);

// A folder path with exactly one trailing separator.
std::string comSeparador(std::string dir);

// The file that remembers the folder: $XDG_CONFIG_HOME/cvtorv/pasta
// (default ~/.config/cvtorv/pasta).
std::string arquivoLembranca();
std::optional<std::string> pastaLembrada();
// Remembers `dir` for the next start; "" when done, otherwise what went wrong.
std::string lembraPasta(const std::string& dir);

// What the console says when no folder holds ToRv.ini.
std::string semPasta(const PastaTorv& p);

// Where the run log goes: beside ToRv.ini when that folder (and the log) can
// be written, otherwise in the user's state folder ($XDG_STATE_HOME/cvtorv,
// default ~/.local/state/cvtorv), created when missing.
std::string caminhoRegistro(const std::string& dirIni);

}  // namespace engine
