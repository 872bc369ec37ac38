// The three pre-registered sets of flow checks offered after step 18: one
// insert per row, in this order. A row already there is not inserted again
// (a step repeated after a cut); a row that is refused (unknown flow or
// operation) does not stop the set.
#include <cstddef>
#include <string>
#include <vector>

#include "steps/catalogue.h"

namespace steps {

namespace {

// One pre-registered check: in flow fluxo, operation operacao is checked against operation
// verifica. The three values fill CODFLUXO, CODOPERR and CODOPERVERIF in that order, both in the
// insert text and in its guard.
struct Linha {
    int fluxo, operacao, verifica;
};

// Flows 1 and 2.
constexpr Linha kFluxo1[] = {
    {1, 140, 100}, {1, 130, 100}, {1, 360, 130}, {1, 150, 130}, {1, 160, 150}, {1, 200, 150}, {1, 170, 150},
    {1, 180, 170}, {1, 190, 180}, {1, 220, 190}, {1, 230, 220}, {1, 250, 230}, {1, 260, 250}, {1, 280, 260},
    {1, 270, 280}, {1, 285, 270}, {1, 290, 285}, {1, 320, 290}, {1, 350, 320}, {2, 140, 100}, {2, 130, 100},
    {2, 360, 130}, {2, 150, 130}, {2, 170, 150}, {2, 180, 170}, {2, 190, 180}, {2, 220, 190}, {2, 230, 220},
    {2, 250, 230}, {2, 260, 250}, {2, 280, 260}, {2, 285, 280}, {2, 290, 285}, {2, 320, 290}, {2, 350, 320},
};

// Flows 1, 2 and 4.
constexpr Linha kFluxo2[] = {
    {1, 130, 100}, {1, 140, 100}, {1, 360, 130}, {1, 150, 130}, {1, 160, 150}, {1, 170, 150}, {1, 200, 150},
    {1, 180, 170}, {1, 190, 180}, {1, 220, 190}, {1, 230, 220}, {1, 250, 230}, {1, 260, 250}, {1, 270, 260},
    {1, 280, 270}, {1, 285, 280}, {1, 290, 285}, {1, 320, 290}, {1, 350, 320}, {2, 130, 100}, {2, 140, 100},
    {2, 360, 130}, {2, 170, 130}, {2, 180, 170}, {2, 190, 180}, {2, 220, 190}, {2, 230, 220}, {2, 250, 230},
    {2, 260, 250}, {2, 280, 260}, {2, 285, 280}, {2, 290, 285}, {2, 320, 290}, {2, 350, 320}, {4, 130, 100},
    {4, 140, 100}, {4, 360, 130}, {4, 150, 130}, {4, 160, 150}, {4, 200, 150}, {4, 170, 150}, {4, 180, 170},
    {4, 190, 180}, {4, 220, 190}, {4, 230, 220}, {4, 250, 230}, {4, 260, 250}, {4, 265, 260}, {4, 270, 265},
    {4, 280, 270}, {4, 285, 280}, {4, 290, 285}, {4, 320, 290}, {4, 350, 320},
};

// Flows 1, 2, 5 and 4.
constexpr Linha kFluxo3[] = {
    {1, 140, 100}, {1, 130, 100}, {1, 170, 130}, {1, 180, 130}, {1, 190, 180}, {1, 220, 190}, {1, 230, 220},
    {1, 260, 230}, {1, 285, 260}, {1, 290, 285}, {1, 320, 290}, {1, 350, 320}, {1, 360, 350}, {2, 140, 100},
    {2, 130, 100}, {2, 350, 130}, {5, 140, 100}, {5, 130, 100}, {4, 140, 100}, {4, 130, 100}, {4, 360, 130},
    {4, 150, 130}, {4, 160, 150}, {4, 170, 150}, {4, 200, 170}, {4, 180, 170}, {4, 190, 180}, {4, 220, 190},
    {4, 230, 220}, {4, 260, 230}, {4, 270, 260}, {4, 285, 270}, {4, 290, 270}, {4, 320, 290}, {4, 350, 320},
};

// " INSERT INTO ... \r" + 20 blanks + "VALUES (f, o, v);" and, for set 2, one
// blank more after the semicolon.
template <std::size_t N>
std::vector<std::string> inserts(const Linha (&linhas)[N], const char* fim) {
    std::vector<std::string> v;
    // Exactly one text is made per row, so index i of the result belongs to row i of the table;
    // guardados relies on that pairing.
    v.reserve(N);
    // Example: {1, 140, 100} with ";" gives the column list line, "\r", twenty blanks and then
    // "VALUES (1, 140, 100);".
    for (const Linha& l : linhas)
        v.push_back(
            " INSERT INTO OP_OPERVEROPER (CODFLUXO, CODOPERR, CODOPERVERIF) \r"
            "                    VALUES (" +
            std::to_string(l.fluxo) + ", " + std::to_string(l.operacao) + ", " + std::to_string(l.verifica) + ")" +
            fim);
    return v;
}

// Pairs each row with the insert text built from it. textos must hold at least N entries and come
// from the same table, or the guard would name a different row than the insert writes.
template <std::size_t N>
std::vector<Statement> guardados(const Linha (&linhas)[N], const std::vector<std::string>& textos) {
    std::vector<Statement> v;
    // Each insert is guarded by a filter on all three values, such as "CODFLUXO = 1 AND CODOPERR =
    // 140 AND CODOPERVERIF = 100". The statements keep the order of the table.
    for (std::size_t i = 0; i < N; ++i)
        v.push_back(quando(sql(textos[i]), semLinha("OP_OPERVEROPER",
                                                    "CODFLUXO = " + std::to_string(linhas[i].fluxo) +
                                                        " AND CODOPERR = " + std::to_string(linhas[i].operacao) +
                                                        " AND CODOPERVERIF = " + std::to_string(linhas[i].verifica))));
    return v;
}

}  // namespace

// Maps the chosen set 1, 2 or 3 to its guarded inserts. Each case pairs a table with the texts
// built from that same table.
std::vector<Statement> fluxoEscolhido(int fluxo) {
    switch (fluxo) {
        case 1: return guardados(kFluxo1, InsertFluxo1());
        case 2: return guardados(kFluxo2, InsereFluxo2());
        case 3: return guardados(kFluxo3, InsereFluxo3());
        // Any other number yields an empty list, so nothing is inserted.
        default: return {};
    }
}

std::vector<std::string> InsertFluxo1() { return inserts(kFluxo1, ";"); }
// Set 2 ends with "; " rather than ";"; that is the only difference in how its texts are built.
std::vector<std::string> InsereFluxo2() { return inserts(kFluxo2, "; "); }
std::vector<std::string> InsereFluxo3() { return inserts(kFluxo3, ";"); }

}  // namespace steps
