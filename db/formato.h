// The on-disk structure (ODS) of a database file and the engines of this
// client that read it. Each Firebird major writes its own structure (12:
// Firebird 3, 13: Firebird 4) and each engine opens only its own: a file of
// another major is read by that major's engine, when this client can load it
// (Firebird 3's beside Firebird 4's), or not at all.
#pragma once

#include <optional>
#include <string>

#include "db/firebird.h"

namespace fb {

struct Ods {
    int major = 0, minor = 0;
    bool operator==(const Ods&) const = default;
    std::string texto() const;  // "12.0"
};

// The structure named by a file's header page, read without any engine (the
// engine of another major refuses to open it). nullopt: not a Firebird
// database (no header page where it must be). A file that cannot be read
// throws std::system_error.
std::optional<Ods> leOds(const std::string& arquivo);

// "Firebird 3": the release that writes the structure.
std::string firebirdDoOds(const Ods& o);
// "Firebird 3 (ODS 12.0)"
std::string descreveFormato(const Ods& o);

// The engine (provider plugin) that reads files of this major, "Engine12";
// "" for a major no engine of this family reads.
std::string motorDoOds(int major);

// The package that brings that engine on Debian; "" when there is none.
std::string pacoteDoMotor(int major);

// The major of the structure this client's own engine writes (the first
// engine its configured Providers list and that loads): the format a database
// created here has. 0: no engine is loadable.
int odsDoMotorPadrao();

// Whether this client can load the engine `nome` ("Engine12").
bool motorCarrega(const std::string& nome);

// Whether files named through `host` are this machine's ("" embedded,
// localhost, this machine's name; "localhost/3051" a port of its own).
bool arquivosDestaMaquina(const std::string& host);

// The engine of the file's structure, when this client loads it and its own
// engine does not read the file ("" otherwise: the client's own).
std::string motorDoArquivo(const std::string& arquivo);

// `p` reaching its file through the engine of its structure: a file of this
// machine in another major's structure that an engine of this client reads
// is opened by it, in this process (a server of this client's major refuses
// it). `p` as it is otherwise.
Params peloMotorDoArquivo(Params p);

// A server (or an engine) refused the file's structure: what it found and
// what it supports, from the error's own arguments.
struct OdsRecusado {
    Ods encontrado, suportado;
};
std::optional<OdsRecusado> odsRecusado(const Error& e);

}  // namespace fb
