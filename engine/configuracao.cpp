// Reading ToRv.ini at the start of every run.
#include "engine/conversao.h"

#include <ini.h>
#include <strings.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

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

}  // namespace

void Conversao::leINI() {
    const std::string ini = dm_.dirExe + "ToRv.ini";
    // The INI reader cuts lines at INI_MAX_LINE; a longer path would be
    // read short and name another file.
    // The line itself is not quoted: it may hold the password.
    if (std::ifstream f(ini); f) {
        std::string linha;
        for (int n = 1; std::getline(f, linha); ++n)
            if (linha.size() >= INI_MAX_LINE - 1)
                throw std::runtime_error(ini + ": a linha " + std::to_string(n) + " tem mais de " +
                                         std::to_string(INI_MAX_LINE - 2) + " caracteres");
    }
    LeituraIni r;
    // A missing file leaves every value at its default.
    ini_parse(ini.c_str(), iniHandler, &r);
    if (!r.erro.empty())
        throw std::runtime_error(ini + ": " + r.erro + " espera um número de segundos entre 0 e 86400");
    vgb_dirBD = r.diretorio;
    dm_.credenciais = r.cred;
}

}  // namespace engine
