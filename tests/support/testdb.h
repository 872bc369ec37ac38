// Databases for the integration tests, all reached through the Firebird server
// on loopback (never the embedded engine, so that a file is never opened both
// ways at once).
#pragma once

#include <string>

#include "db/firebird.h"
#include "engine/execucao/conexoes.h"

namespace testdb {

// localhost, SYSDBA, password from CVTORV_PASSWORD (default "plumtiger").
fb::Params serverParams(const std::string& file);

// A folder of this test process that the server's user can write into.
const std::string& scratchDir();

// A database created by the program from its baseline script, built once per
// test run (the ctest fixture "baseline" builds it; a test binary run alone
// builds it on first use). Never attach to it directly: take a copy.
const std::string& baselineTemplate();

// Copies the baseline database into scratchDir()/<name>.fdb and returns the path.
std::string freshBaselineCopy(const std::string& name);

// Copies any database file the server does not hold open into
// scratchDir()/<name>.fdb, for the server to open; returns the path.
std::string copiaDe(const std::string& arquivo, const std::string& name);

// The same, attached over the server.
fb::Attachment openFreshBaseline(const std::string& name);

// Builds a baseline database at `file` (used by the ctest fixture).
void buildBaseline(const std::string& file);

// A copy of a small security database (table UCTABRIGHTS with a text column
// UCMODULE and three rows) as <dir>QXPLENUC.FDB; returns its path.
std::string securityCopy(const std::string& dir);

// A new empty database (page size 4096, ISO8859_1) at scratchDir()/<name>.fdb.
std::string emptyDatabase(const std::string& name);

// A tiny database of the application at version `ver`: OP_PARAM (one row,
// COD_PARAM `codParam`) and the tables by which a run knows the database as
// the application's, nothing else, so most statements of the steps above it
// fail and each becomes an alert.
std::string pequeno(const std::string& name, int ver, int codParam = 1);

}  // namespace testdb
