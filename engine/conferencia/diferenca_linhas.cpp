// Myers's O(ND) line diff and its unified form.
#include "engine/conferencia/diferenca_linhas.h"

#include <algorithm>

namespace engine::conferencia {

// Greedy forward pass: round d extends each diagonal k from -d to d, in steps of 2, to the
// furthest x reachable with d insertions or deletions, then follows equal lines. The first round
// that reaches (n, m) gives the edit distance. Each round saves 2d+3 entries, so memory grows with
// the square of that distance. Example: for a = {x, y} and b = {y}, round 1 deletes x, matches y
// and reaches (2,1), so fim is 1. Two empty inputs finish in round 0 with no edits.
std::vector<Edicao> edicoes(const std::vector<std::string>& a, const std::vector<std::string>& b,
                            const LinhasIguais& iguais) {
    const long n = static_cast<long>(a.size()), m = static_cast<long>(b.size());
    const long max = n + m;
    // v[k + max]: the furthest x on diagonal k; rastro[d] keeps v's diagonals
    // -d-1..d+1 as they were before round d, for the way back.
    std::vector<long> v(static_cast<std::size_t>(2 * max + 3), 0);
    // The offset of max+1 leaves room for diagonals -max-1 and max+1, which the first and last k
    // of a round read.
    const auto at = [&](long k) -> long& { return v[static_cast<std::size_t>(k + max + 1)]; };
    std::vector<std::vector<long>> rastro;
    long fim = -1;
    for (long d = 0; d <= max && fim < 0; ++d) {
        rastro.emplace_back(v.begin() + (max + 1 - d - 1), v.begin() + (max + 1 + d + 2));
        for (long k = -d; k <= d; k += 2) {
            // At k = -d only a step down from k+1 (an insertion) exists, and at k = d only a step
            // right from k-1 (a deletion). Between them, the neighbour that got further wins.
            long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && iguais(a[static_cast<std::size_t>(x)], b[static_cast<std::size_t>(y)])) ++x, ++y;
            at(k) = x;
            if (x >= n && y >= m) {
                fim = d;
                break;
            }
        }
    }
    std::vector<Edicao> out;
    long x = n, y = m;
    // Walks back from (n, m) with each round's saved copy, which still holds round d-1's values,
    // and so picks the same predecessor the forward pass did. In the example, from (2,1) the
    // predecessor is diagonal 0 at x 0. That pushes ' ' (1,0) and then '-' (0,0), and reversing
    // gives "delete x, keep y".
    for (long d = fim; d >= 0; --d) {
        const std::vector<long>& r = rastro[static_cast<std::size_t>(d)];
        const auto antes = [&](long k) { return r[static_cast<std::size_t>(k + d + 1)]; };
        const long k = x - y;
        const long kAnt = (k == -d || (k != d && antes(k - 1) < antes(k + 1))) ? k + 1 : k - 1;
        const long xAnt = antes(kAnt), yAnt = xAnt - kAnt;
        while (x > xAnt && y > yAnt) {
            --x, --y;
            out.push_back({' ', static_cast<std::size_t>(x), static_cast<std::size_t>(y)});
        }
        if (d > 0) {
            // An unchanged x means the step came from k+1 and added b's line yAnt; otherwise a's
            // line xAnt was dropped.
            if (x == xAnt) out.push_back({'+', static_cast<std::size_t>(xAnt), static_cast<std::size_t>(yAnt)});
            else out.push_back({'-', static_cast<std::size_t>(xAnt), static_cast<std::size_t>(yAnt)});
        }
        x = xAnt, y = yAnt;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::string diffUnificado(const std::vector<std::string>& a, const std::vector<std::string>& b,
                          const LinhasIguais& iguais, const std::string& rotuloA, const std::string& rotuloB,
                          std::size_t contexto) {
    const std::vector<Edicao> e = edicoes(a, b, iguais);
    std::string out;
    std::size_t i = 0;
    while (i < e.size()) {
        // The next change, and the hunk around it: changes closer than twice
        // the context join it.
        std::size_t muda = i;
        while (muda < e.size() && e[muda].tipo == ' ') ++muda;
        if (muda == e.size()) break;
        // A hunk opens up to contexto entries before its first change, but never before where the
        // last hunk ended, so hunks never overlap.
        const std::size_t ini = muda > i + contexto ? muda - contexto : i;
        std::size_t fim = muda, iguaisSeguidas = 0;
        // Example with contexto 3: changes at entries 10 and 17 have six equal entries between
        // them, which is not more than 6, so they share a hunk. Seven equal entries would split
        // them.
        for (std::size_t j = muda; j < e.size(); ++j) {
            if (e[j].tipo != ' ') {
                iguaisSeguidas = 0;
                fim = j + 1;
            } else if (++iguaisSeguidas > 2 * contexto) {
                break;
            }
        }
        const std::size_t ate = std::min(e.size(), fim + contexto);
        std::size_t na = 0, nb = 0;
        for (std::size_t j = ini; j < ate; ++j) {
            if (e[j].tipo != '+') ++na;
            if (e[j].tipo != '-') ++nb;
        }
        // Start lines count from 1, except that a side with no lines in the hunk gives the index
        // of the line before it.
        const auto inicio = [](std::size_t primeiro, std::size_t n) {
            return std::to_string(n ? primeiro + 1 : primeiro);
        };
        // The header is written only with the first hunk, so inputs with no change return "".
        if (out.empty()) out = "--- " + rotuloA + "\n+++ " + rotuloB + "\n";
        out += "@@ -" + inicio(e[ini].a, na) + "," + std::to_string(na) + " +" + inicio(e[ini].b, nb) + "," +
               std::to_string(nb) + " @@\n";
        for (std::size_t j = ini; j < ate; ++j) {
            const Edicao& x = e[j];
            out += x.tipo;
            out += x.tipo == '-' ? a[x.a] : b[x.b];
            out += "\n";
        }
        i = ate;
    }
    return out;
}

}  // namespace engine::conferencia
