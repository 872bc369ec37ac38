// The private root that lets this client load the engines of other majors installed beside it.
#include "db/motores.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <firebird/Interface.h>
#include <ibase.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace fb {

namespace {

// The client library's own file, through its links ("libfbclient.so.4.0.5").
std::string bibliotecaDoCliente() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Firebird::fb_get_master_interface), &info) || !info.dli_fname) return "";
    char real[PATH_MAX];
    return ::realpath(info.dli_fname, real) ? real : "";
}

// "libfbclient.so.4.0.5" -> "4.0"
std::string versaoDoCliente(const std::string& arquivo) {
    static const std::regex r(R"(libfbclient\.so\.(\d+)\.(\d+)(\.\d+)*$)");
    std::smatch m;
    return std::regex_search(arquivo, m, r) ? m[1].str() + "." + m[2].str() : "";
}

// The engines of a plugins folder, by name ("Engine12") and module path without "lib" and ".so".
std::vector<std::pair<std::string, std::string>> motoresEm(const fs::path& plugins) {
    std::vector<std::pair<std::string, std::string>> r;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(plugins, ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("libEngine", 0) != 0 || n.size() < 13 || n.substr(n.size() - 3) != ".so") continue;
        const std::string nome = n.substr(3, n.size() - 6);
        r.emplace_back(nome, (plugins / nome).string());
    }
    return r;
}

// A folder of this user alone: `caminho` made (0700) or found so; else a new one beside it.
std::string pastaPropria(const std::string& caminho) {
    if (::mkdir(caminho.c_str(), 0700) == 0) return caminho;
    struct stat st {};
    if (errno == EEXIST && ::lstat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) == 0)
        return caminho;
    std::string modelo = caminho + "-XXXXXX";
    return ::mkdtemp(modelo.data()) ? modelo : "";
}

// Written beside and renamed over: a process reading the root never sees half a file.
bool escreve(const fs::path& arquivo, const std::string& texto) {
    const fs::path tmp = arquivo.string() + ".n" + std::to_string(::getpid());
    {
        std::ofstream f(tmp, std::ios::trunc);
        f << texto;
        if (!f) return false;
    }
    std::error_code ec;
    fs::rename(tmp, arquivo, ec);
    return !ec;
}

bool liga(const fs::path& alvo, const fs::path& nome) {
    const fs::path tmp = nome.string() + ".n" + std::to_string(::getpid());
    std::error_code ec;
    fs::remove(tmp, ec);
    fs::create_symlink(alvo, tmp, ec);
    if (ec) return false;
    fs::rename(tmp, nome, ec);
    return !ec;
}

RaizDosMotores prepara() {
    RaizDosMotores r;
    if (std::getenv("FIREBIRD")) return r;  // a root chosen by whoever started the program
    const std::string cliente = bibliotecaDoCliente();
    const std::string versao = versaoDoCliente(cliente);
    if (versao.empty()) return r;
    const fs::path base = fs::path(cliente).parent_path() / "firebird";
    const fs::path propria = base / versao;
    std::error_code ec;
    if (!fs::exists(propria / "firebird.conf", ec)) return r;
    std::set<std::string> proprios;
    for (const auto& [nome, modulo] : motoresEm(propria / "plugins")) proprios.insert(nome);
    std::vector<std::pair<std::string, std::string>> vizinhos;
    for (const auto& e : fs::directory_iterator(base, ec)) {
        if (e.path() == propria) continue;
        for (auto& m : motoresEm(e.path() / "plugins"))
            if (!proprios.count(m.first)) {
                proprios.insert(m.first);
                vizinhos.push_back(std::move(m));
            }
    }
    if (vizinhos.empty()) return r;

    const char* run = std::getenv("XDG_RUNTIME_DIR");
    const std::string pasta = pastaPropria(std::string(run && *run == '/' ? run : "/tmp") + "/cvtorv-firebird-" +
                                           std::to_string(::geteuid()));
    if (pasta.empty()) return r;
    const fs::path raiz(pasta);
    // The client's root as it is, but for its configuration and plugins.
    for (const auto& e : fs::directory_iterator(propria, ec)) {
        const std::string n = e.path().filename().string();
        if (n == "firebird.conf" || n == "plugins.conf" || n == "plugins" || n == "intl") continue;
        if (!liga(e.path(), raiz / n)) return r;
    }
    // The character sets' modules are named from the root ($(root)/intl/...):
    // by their real path, or the engine does not load them (measured: every
    // character set but the built-in ones "is not defined").
    const fs::path intl = raiz / "intl";
    if (fs::is_symlink(intl, ec)) fs::remove(intl, ec);
    fs::create_directory(intl, ec);
    for (const auto& e : fs::directory_iterator(propria / "intl", ec)) {
        if (e.path().extension() != ".conf") continue;
        std::ifstream f(e.path());
        std::ostringstream t;
        t << f.rdbuf();
        std::string texto = t.str();
        for (std::size_t i; (i = texto.find("$(root)")) != std::string::npos;) texto.replace(i, 7, propria.string());
        if (!escreve(intl / e.path().filename(), texto)) return r;
    }
    if (!escreve(raiz / "firebird.conf", "include " + (propria / "firebird.conf").string() + "\n")) return r;
    // The client's plugins.conf with its plugins folder named by path, each
    // module of that folder under its own name, then the neighbours.
    std::ostringstream conf;
    std::string original;
    {
        std::ifstream f(propria / "plugins.conf");
        std::ostringstream s;
        s << f.rdbuf();
        original = s.str();
    }
    const std::string pastaPlugins = (propria / "plugins").string();
    for (std::size_t i; (i = original.find("$(dir_plugins)")) != std::string::npos;)
        original.replace(i, 14, pastaPlugins);
    conf << original << "\n";
    static const std::regex definido(R"(^\s*Plugin\s*=\s*(\S+))", std::regex::multiline);
    std::set<std::string> ja;
    for (std::sregex_iterator it(original.begin(), original.end(), definido), fim; it != fim; ++it)
        ja.insert((*it)[1].str());
    for (const auto& e : fs::directory_iterator(propria / "plugins", ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("lib", 0) != 0 || n.size() < 7 || n.substr(n.size() - 3) != ".so") continue;
        const std::string nome = n.substr(3, n.size() - 6);
        if (!ja.count(nome)) conf << "Plugin = " << nome << " {\n\tModule = " << pastaPlugins << "/" << nome << "\n}\n";
    }
    for (const auto& [nome, modulo] : vizinhos) {
        conf << "Plugin = " << nome << " {\n\tModule = " << modulo << "\n}\n";
        r.vizinhos.push_back(modulo + ".so");
    }
    if (!escreve(raiz / "plugins.conf", conf.str())) return r;
    if (::setenv("FIREBIRD", pasta.c_str(), 1) != 0) return r;
    r.raiz = pasta;
    return r;
}

}  // namespace

const RaizDosMotores& raizDosMotores() {
    static const RaizDosMotores r = prepara();
    return r;
}

}  // namespace fb
