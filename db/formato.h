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

// A server (or an engine) refused the file's structure: what it found and
// what it supports, from the error's own arguments.
struct OdsRecusado {
    Ods encontrado, suportado;
};
std::optional<OdsRecusado> odsRecusado(const Error& e);

}  // namespace fb
