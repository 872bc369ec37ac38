// Creating a missing production database and filling it from the baseline
// script.
#pragma once

#include "baseline/andamento.h"
#include "db/firebird.h"

#include <stdexcept>

namespace baseline {

// Another run of this machine is building the same database, or built it
// while this one was getting ready: nothing was built by this one.
class CriacaoConcorrente : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Creates the database named by `p` (page size 4096, ISO8859_1, dialect 3)
// and runs the baseline script on it, echoing every statement and moving the
// progress bar. The database is built under a temporary name beside the
// target and moved into place only once complete, so the configured path
// never holds a half-built database; on failure nothing is left behind and
// the server's error is raised. Two runs that both found the database
// missing never both build it: the second throws CriacaoConcorrente.
void criaBanco(const fb::Params& p, Andamento& ui);

// The same with any script (used by the tests of the runner).
void criaBanco(const fb::Params& p, Andamento& ui, const std::vector<std::string>& script);

// Moves a file to a path where nothing may be replaced: fails (errno in a
// std::system_error) when something is already there.
void moveSemSubstituir(const std::string& de, const std::string& para);

// Name under which a database is built before it is moved to `path`.
std::string nomeTemporario(const std::string& path);

}  // namespace baseline
