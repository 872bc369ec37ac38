/*
 * Snapshots a database file and lists the pages that changed between two snapshots, after a sweep
 * through the server has settled it. Pages are compared in the page size stored in the first
 * snapshot's header.
 */
#include "tests/support/paginas.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/testdb.h"

namespace testdb {

namespace {
constexpr unsigned char kCabecalho = 1, kInventario = 3;
}

void assenta(const std::string& arquivo) {
    const auto p = serverParams(arquivo);
    // gfix runs through the shell with the server's user and password, and any nonzero exit
    // throws.
    const std::string cmd = "gfix -sweep -user " + p.user + " -password '" + p.password + "' " + p.connectionString();
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("gfix -sweep failed on " + arquivo);
}

Paginas fotografa(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + arquivo);
    return {std::string(std::istreambuf_iterator<char>(f), {})};
}

std::vector<long> paginasAlteradas(const Paginas& antes, const Paginas& depois) {
    if (antes.bytes.size() < 32) throw std::runtime_error("not a database file");
    unsigned short tam = 0;
    std::memcpy(&tam, antes.bytes.data() + 16, sizeof tam);  // page size, in the header page
    std::vector<long> diferentes;
    // The larger file sets the count: with 8192-byte pages, 81920 bytes before and 90112 after
    // give 11 pages, and the last one is listed as changed.
    const size_t n = std::max(antes.bytes.size(), depois.bytes.size()) / tam;
    for (size_t i = 0; i < n; ++i) {
        const size_t o = i * tam;
        if (o + tam > antes.bytes.size() || o + tam > depois.bytes.size()) {
            diferentes.push_back(static_cast<long>(i));
            continue;
        }
        const unsigned char ta = antes.bytes[o], td = depois.bytes[o];
        // The first byte is the page type. Header and inventory pages are skipped only when both
        // snapshots agree on that type.
        if ((ta == kCabecalho || ta == kInventario) && ta == td) continue;
        if (std::memcmp(antes.bytes.data() + o, depois.bytes.data() + o, tam) != 0)
            diferentes.push_back(static_cast<long>(i));
    }
    return diferentes;
}

}  // namespace testdb
