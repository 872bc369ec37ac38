// The whole difference of two texts as a unified diff of their lines
// (Myers's shortest edit script), for the run log to show every place where
// a trigger, procedure or view differs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine::conferencia {

using LinhasIguais = std::function<bool(const std::string&, const std::string&)>;

// One line of the edit script: ' ' kept (a's line `a`, b's line `b`), '-' only
// in a, '+' only in b; indices from 0.
struct Edicao {
    char tipo;
    std::size_t a, b;
};

// The shortest edit script that turns `a` into `b`, in order.
std::vector<Edicao> edicoes(const std::vector<std::string>& a, const std::vector<std::string>& b,
                            const LinhasIguais& iguais);

// "--- rotuloA\n+++ rotuloB\n@@ -l,n +l,n @@\n" hunks with `contexto` lines
// around each change (kept lines shown as b has them); "" when equal.
std::string diffUnificado(const std::vector<std::string>& a, const std::vector<std::string>& b,
                          const LinhasIguais& iguais, const std::string& rotuloA, const std::string& rotuloB,
                          std::size_t contexto = 3);

}  // namespace engine::conferencia
