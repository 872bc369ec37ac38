// What DIRETORIO names, checked before the run attaches to it or creates
// anything: a folder, a folder that does not exist or an empty file is
// refused saying what was found and what to do. And the errors of opening or
// creating the database said the same way, with the server's text below.
#pragma once

#include <string>

#include "db/firebird.h"

namespace engine {

// Where this machine sees the database's folder (the embedded engine or a
// server of this machine). Throws Recusa; nothing is changed.
void exigeCaminhoDoBanco(const std::string& banco, const std::string& servidor, const std::string& ini);

// The engine (or the server) refused the file's on-disk structure: which
// structure it is, which this system reads, and the package that brings the
// engine of the file's own ("" another error).
std::string formatoRecusado(const fb::Error& e, const std::string& banco);

// The first line for an error of opening an existing database, when the
// server's text alone would not say what to do ("" otherwise).
std::string explicaAbertura(const fb::Error& e, const std::string& banco);

// The first line for an error of the embedded engine refused its lock folder
// (it belongs to another user: without the group firebird, that of no server
// installed, it is the first user's since boot); "" for any other error.
std::string explicaPastaDeTravas(const fb::Error& e);

// The same for an error of creating a missing database.
std::string explicaCriacao(const fb::Error& e, const std::string& banco, const std::string& ini);

}  // namespace engine
