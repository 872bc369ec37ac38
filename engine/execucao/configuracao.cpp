// Reading ToRv.ini at the start of every run.
#include "engine/execucao/conversao.h"

#include <ini.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/firebird.h"
#include "engine/execucao/erro_execucao.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

struct LeituraIni {
    std::string diretorio;
    Credenciais cred;
    std::string erro;  // the key whose value is unusable
};

int iniHandler(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<LeituraIni*>(user);
    if (strcasecmp(section, "DATABASE") != 0) return 1;
    if (strcasecmp(name, "DIRETORIO") == 0) r->diretorio = value;
    else if (strcasecmp(name, "SERVIDOR") == 0) r->cred.servidor = value;
    else if (strcasecmp(name, "USUARIO") == 0) r->cred.usuario = value;
    else if (strcasecmp(name, "SENHA") == 0) r->cred.senha = value;
    else if (strcasecmp(name, "ESPERA_BLOQUEIO") == 0) {
        char* fim = nullptr;
        const long n = std::strtol(value, &fim, 10);
        if (fim == value || *fim != '\0' || n < 0 || n > 86400) r->erro = "ESPERA_BLOQUEIO";
        else r->cred.esperaBloqueio = static_cast<int>(n);
    }
    return 1;
}

// The text of ToRv.ini as UTF-8. Files written on Windows may hold Latin-1
// bytes: a text that is not valid UTF-8 is taken as Latin-1.
std::string textoIni(const std::string& bytes) { return fb::isUtf8(bytes) ? bytes : fb::fromLatin1(bytes); }

}  // namespace

void Conversao::leINI() {
    const std::string ini = dm_.dirExe + "ToRv.ini";
    std::ifstream f(ini, std::ios::binary);
    const std::string fazendo = "Lendo as configurações em " + ini;
    if (!f) throw ErroExecucao(fazendo, "Arquivo de configuração não encontrado: " + ini);
    const std::string texto = textoIni(std::string(std::istreambuf_iterator<char>(f), {}));

    // The INI reader cuts lines at INI_MAX_LINE; a longer path would be
    // read short and name another file.
    // The line itself is not quoted: it may hold the password.
    size_t inicio = 0;
    for (int n = 1; inicio <= texto.size(); ++n) {
        size_t fim = texto.find('\n', inicio);
        if (fim == std::string::npos) fim = texto.size();
        if (fim - inicio >= INI_MAX_LINE - 1)
            throw ErroExecucao(fazendo, ini + ": a linha " + std::to_string(n) + " tem mais de " +
                                            std::to_string(INI_MAX_LINE - 2) + " caracteres");
        inicio = fim + 1;
    }
    LeituraIni r;
    ini_parse_string(texto.c_str(), iniHandler, &r);
    if (!r.erro.empty())
        throw ErroExecucao(fazendo, ini + ": " + r.erro + " espera um número de segundos entre 0 e 86400");
    if (r.diretorio.empty())
        throw ErroExecucao(fazendo, ini +
                                        ": a chave DIRETORIO da seção [DATABASE] está vazia ou ausente; "
                                        "informe o caminho da base de dados");
    // A relative path names a file beside ToRv.ini, for the embedded engine
    // and for the server alike (the server would take it from its own folder).
    fs::path d(r.diretorio);
    if (d.is_relative()) d = fs::absolute(fs::path(dm_.dirExe) / d).lexically_normal();
    // Without the engine the client library would take an attach without a
    // host to the local server, and answer with a network error.
    if (r.cred.servidor.empty() && !fb::embeddedEngineAvailable())
        throw ErroExecucao(fazendo, "O motor embutido do Firebird (SERVIDOR vazio em " + ini +
                                        ") não está instalado: instale o pacote firebird3.0-server-core "
                                        "(apt-get install firebird3.0-server-core) ou informe um servidor em SERVIDOR");
    vgb_dirBD = d.string();
    dm_.credenciais = r.cred;
}

}  // namespace engine
