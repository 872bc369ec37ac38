// Finding the host application's folder (--dir, the executable's, the remembered one).
#include "engine/ajustes/pasta_torv.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Falls back from HOME (when set and non-empty) to the password entry's home folder, and finally
// to "/", so callers always get some path.
std::string casa() {
    if (const char* h = std::getenv("HOME"); h && *h) return h;
    if (const passwd* p = ::getpwuid(::getuid()); p && p->pw_dir) return p->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path (a relative
// one is to be ignored), otherwise the default under the home folder.
fs::path baseXdg(const char* variavel, const char* padrao) {
    // For example, XDG_CONFIG_HOME="cfg" is relative, so it gives $HOME/.config instead.
    if (const char* v = std::getenv(variavel); v && *v == '/') return v;
    return fs::path(casa()) / padrao;
}

}  // namespace

bool temConfiguracao(const std::string& dir) {
    std::error_code ec;
    // The name is appended directly, so `dir` needs its trailing separator. With the error code,
    // an unreadable folder counts as lacking the file instead of throwing.
    return fs::is_regular_file(dir + "ToRv.ini", ec);
}

std::string comSeparador(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    // For example, "/a//" is trimmed to "/a" and returned as "/a/". The root stays "/", and an
    // empty string also becomes "/".
    if (dir != "/") dir += '/';
    return dir;
}

std::string arquivoLembranca() { return (baseXdg("XDG_CONFIG_HOME", ".config") / "cvtorv" / "pasta").string(); }

std::optional<std::string> pastaLembrada() {
    std::ifstream f(arquivoLembranca(), std::ios::binary);
    std::string linha;
    // A missing or unreadable file, or an empty first line, means nothing is remembered. Only the
    // first line is read.
    if (!f || !std::getline(f, linha) || linha.empty()) return std::nullopt;
    return comSeparador(linha);
}

std::string lembraPasta(const std::string& dir) {
    const fs::path arquivo = arquivoLembranca();
    const std::string falha = "não foi possível lembrar a pasta " + dir + " em " + arquivo.string();
    std::error_code ec;
    fs::create_directories(arquivo.parent_path(), ec);
    if (ec) return falha + ": " + ec.message();
    // Written aside and moved into place: a reader never sees half a name.
    const fs::path aparte = arquivo.string() + ".novo";
    {
        std::ofstream f(aparte, std::ios::binary | std::ios::trunc);
        f << comSeparador(dir) << '\n';
        f.flush();
        if (!f) return falha + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    }
    // The rename replaces any earlier file in one step. On failure, the leftover ".novo" file is
    // removed.
    fs::rename(aparte, arquivo, ec);
    if (ec) {
        fs::remove(aparte, ec);
        return falha + ": " + ec.message();
    }
    return {};
}

PastaTorv achaPasta(const std::optional<std::string>& opcao, const std::string& dirExe) {
    PastaTorv p;
    if (opcao) {
        // --dir is taken without checking for ToRv.ini. A relative path is resolved against the
        // working folder, so "x/../y" becomes "<cwd>/y/".
        p.dir = comSeparador(fs::absolute(*opcao).lexically_normal().string());
        p.origem = PastaTorv::Origem::Opcao;
        return p;
    }
    // dirExe is used as given, so it must already end with its separator.
    if (temConfiguracao(dirExe)) {
        p.dir = dirExe;
        p.origem = PastaTorv::Origem::Executavel;
        return p;
    }
    // procuradas lists the executable's folder first and the remembered one second, which is the
    // order semPasta reads.
    p.procuradas.push_back(dirExe);
    if (const auto lembrada = pastaLembrada()) {
        if (temConfiguracao(*lembrada)) {
            p.dir = *lembrada;
            p.origem = PastaTorv::Origem::Lembrada;
            // A folder that was found leaves procuradas empty.
            p.procuradas.clear();
            return p;
        }
        p.procuradas.push_back(*lembrada);
    }
    return p;
}

std::string semPasta(const PastaTorv& p) {
    std::string t = "Pasta do TORV não encontrada: não há ToRv.ini na pasta do programa (" +
                    (p.procuradas.empty() ? std::string() : p.procuradas[0]) + ")";
    // A second entry means a folder was remembered but lacked ToRv.ini.
    if (p.procuradas.size() > 1) t += " nem na última pasta usada na janela (" + p.procuradas[1] + ")";
    else t += ", e nenhuma pasta foi lembrada em " + arquivoLembranca();
    return t +
           ".\nInforme a pasta que contém ToRv.ini e QXPLENUC.FDB com --dir PASTA, "
           "ou escolha-a uma vez na janela (cvtorv sem --console).";
}

std::string caminhoRegistro(const std::string& dirIni) {
    const std::string aoLado = dirIni + "ToRv.log";
    std::error_code ec;
    const bool existe = fs::exists(aoLado, ec);
    // The log goes beside ToRv.ini only when the folder is writable and the log is either absent
    // or writable itself.
    if (::access(dirIni.c_str(), W_OK) == 0 && (!existe || ::access(aoLado.c_str(), W_OK) == 0)) return aoLado;
    const fs::path estado = baseXdg("XDG_STATE_HOME", ".local/state") / "cvtorv";
    fs::create_directories(estado, ec);
    // A folder that cannot be made: the log beside ToRv.ini reports the failure.
    if (ec) return aoLado;
    return (estado / "ToRv.log").string();
}

}  // namespace engine
