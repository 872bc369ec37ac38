// The disk beside a database: visibility and free space.
#include "engine/verificacoes/disco.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "db/formato.h"
#include "engine/verificacoes/recusa.h"

namespace engine {

bool arquivosDestaMaquina(const std::string& servidor) { return fb::arquivosDestaMaquina(servidor); }

std::optional<std::uintmax_t> espacoLivre(const std::string& pasta) {
    struct statvfs s {};
    // An empty folder means the current directory.
    if (::statvfs(pasta.empty() ? "." : pasta.c_str(), &s) != 0) return std::nullopt;
    // Blocks free to unprivileged users times the fragment size, so space reserved for root is not
    // counted.
    return static_cast<std::uintmax_t>(s.f_bavail) * s.f_frsize;
}

std::uintmax_t espacoNecessario(std::uintmax_t tamanho) {
    // For example, a 2 GB database needs 2.2 GB, while a 100 MB one gets the 64 MiB floor and
    // needs about 167.1 MB.
    const std::uintmax_t margem = std::max<std::uintmax_t>(tamanho / 10, 64u * 1024 * 1024);
    return tamanho + margem;
}

std::string megabytes(std::uintmax_t bytes) {
    char t[48];
    // Decimal megabytes: 1 500 000 bytes shows as "1.5 MB".
    std::snprintf(t, sizeof t, "%.1f MB", static_cast<double>(bytes) / 1e6);
    return t;
}

bool exigeEspacoLivre(const std::string& pasta, std::uintmax_t tamanho, const std::string& paraQue) {
    const auto livre = espacoLivre(pasta);
    // A folder that cannot be seen is not checked and nothing is thrown.
    if (!livre) return false;
    const std::uintmax_t precisa = espacoNecessario(tamanho);
    if (*livre < precisa)
        throw Recusa("Espaço livre insuficiente em " + pasta + " para " + paraQue + ": há " + megabytes(*livre) +
                     " livres e são necessários " + megabytes(precisa) + " (o banco de dados tem " +
                     megabytes(tamanho) + ", mais uma margem). Nada foi alterado.");
    return true;
}

}  // namespace engine
