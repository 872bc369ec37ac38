// Comparing a database file before and after a run, page by page. Any attach
// rewrites the header page (next attachment and transaction numbers) and the
// transaction inventory pages, even one that only reads; every other page
// stays byte for byte what it was unless something was changed.
#pragma once

#include <string>
#include <vector>

namespace testdb {

struct Paginas {
    std::string bytes;
};

// Sweeps the database through the server, so that the garbage left by earlier
// updates is not collected during the run under test (a read may do that).
void assenta(const std::string& arquivo);

// The file as it is now (read directly: the tests run as root).
Paginas fotografa(const std::string& arquivo);

// Numbers of the pages that differ, header and transaction inventory pages
// apart; a change of size counts as the pages added or lost.
std::vector<long> paginasAlteradas(const Paginas& antes, const Paginas& depois);

}  // namespace testdb
