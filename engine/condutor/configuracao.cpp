// Reading ToRv.ini at the start of every run.
#include "engine/condutor/conversao.h"
#include "engine/execucao/entradas.h"

#include <ini.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "db/firebird.h"
#include "db/serie.h"
#include "engine/ajustes/leitura_ini.h"
#include "engine/execucao/erro_execucao.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

struct LeituraIni {
    std::string diretorio;
    Credenciais cred;
};

int iniHandler(void* user, const char* section, const char* name, const char* value) {
    auto* r = static_cast<LeituraIni*>(user);
    if (strcasecmp(section, "DATABASE") != 0) return 1;
    // An empty value means the key's default, where it has one (the check
    // of the lines has refused any other value that does not serve).
    const bool vazio = *value == '\0';
    if (strcasecmp(name, "DIRETORIO") == 0) r->diretorio = value;
    else if (strcasecmp(name, "SERVIDOR") == 0) r->cred.servidor = value;  // empty: the embedded engine
    else if (strcasecmp(name, "USUARIO") == 0) r->cred.usuario = vazio ? Credenciais{}.usuario : value;
    else if (strcasecmp(name, "SENHA") == 0) r->cred.senha = vazio ? Credenciais::defaultSenha() : value;
    else if (strcasecmp(name, "ESPERA_BLOQUEIO") == 0)
        r->cred.esperaBloqueio = vazio ? Credenciais{}.esperaBloqueio : std::atoi(value);
    return 1;
}

// The text of ToRv.ini as UTF-8. Files written on Windows may hold Latin-1
// bytes: a text that is not valid UTF-8 is taken as Latin-1.
std::string textoIni(const std::string& bytes) { return fb::isUtf8(bytes) ? bytes : fb::fromLatin1(bytes); }

}  // namespace

void Conversao::leINI() { vgb_dirBD = leConfiguracao(ui_, dm_, registro); }

std::string leConfiguracao(RunUi& ui, DataModule1& dm, Registro& registro) {
    const std::string ini = dm.dirExe + "ToRv.ini";
    std::ifstream f(ini, std::ios::binary);
    const std::string fazendo = "Lendo as configurações em " + ini;
    if (!f)
        throw ErroExecucao(fazendo, "Arquivo de configuração não encontrado: " + ini +
                                        "; crie-o com a seção [DATABASE] e a chave DIRETORIO (o caminho da base de "
                                        "dados), ou informe com --dir a pasta que o contém.");
    const std::string texto = textoIni(std::string(std::istreambuf_iterator<char>(f), {}));

    // Every line is checked before any is used: a line the reader would
    // misread (cut short, taken as the continuation of the one above, or
    // skipped) stops the run, naming it.
    const ChecagemIni checagem = checaIni(texto, ini);
    for (const auto& aviso : checagem.avisos) {
        ui.status(aviso);
        registro.nota(aviso);
    }
    LeituraIni r;
    ini_parse_string(texto.c_str(), iniHandler, &r);
    if (r.diretorio.empty())
        throw ErroExecucao(fazendo, ini +
                                        ": a chave DIRETORIO da seção [DATABASE] está vazia ou ausente; "
                                        "informe o caminho da base de dados");
    // A relative path names a file beside ToRv.ini, for the embedded engine
    // and for the server alike (the server would take it from its own folder).
    fs::path d(r.diretorio);
    if (d.is_relative()) d = fs::absolute(fs::path(dm.dirExe) / d).lexically_normal();
    // Without the engine the client library would take an attach without a
    // host to the local server, and answer with a network error.
    if (r.cred.servidor.empty() && !fb::embeddedEngineAvailable()) {
        const std::string motor = "firebird" + fb::serieFirebird() + "-server-core";
        throw ErroExecucao(fazendo, "O motor embutido do Firebird (SERVIDOR vazio em " + ini +
                                        ") não está instalado: instale o pacote " + motor + " (apt-get install " +
                                        motor + ") ou informe um servidor em SERVIDOR");
    }
    dm.credenciais = r.cred;
    return d.string();
}

}  // namespace engine
