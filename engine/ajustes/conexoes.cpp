// The two connections (production, security database) and their settings.
#include "engine/ajustes/conexoes.h"

#include "db/formato.h"

namespace engine {

// The only place the built-in password lives; ToRv.ini's SENHA overrides it.
std::string Credenciais::defaultSenha() { return "plumtiger"; }

DataModule1::DataModule1(std::string dir) : dirExe(std::move(dir)) {}

fb::Params DataModule1::params(const std::string& database) const {
    fb::Params p;
    p.host = credenciais.servidor;
    p.database = database;
    p.user = credenciais.usuario;
    p.password = credenciais.senha;
    p.lockTimeout = credenciais.esperaBloqueio;
    p.processName = marca;
    // A file in another major's structure goes to the engine that reads it.
    return fb::peloMotorDoArquivo(std::move(p));
}

void DataModule1::abrePrincipal() {
    if (conPrincipal.isOpen()) return;
    conPrincipal = fb::Attachment::open(params(databasePrincipal));
    conPrincipal.observa(observaPrincipal_);
}

void DataModule1::abreSenhas() {
    if (conSenhas.isOpen()) return;
    conSenhas = fb::Attachment::open(params(databaseSenhas));
    conSenhas.observa(observaSenhas_);
}

}  // namespace engine
