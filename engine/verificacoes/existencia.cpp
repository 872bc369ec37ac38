// Whether the production database exists.
#include "engine/verificacoes/existencia.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace engine {

// Only a missing path means the file is absent. A stat failure for any other reason is raised with
// the path as its text.
bool bancoExiste(const fb::Params& p) {
    if (p.host.empty()) {
        struct stat st;
        if (::stat(p.database.c_str(), &st) == 0) return true;
        if (errno == ENOENT) return false;
        throw std::system_error(errno, std::generic_category(), p.database);
    }
    try {
        // The attachment is closed at once, because opening it is the whole question.
        fb::Attachment::open(p).close();
        return true;
    } catch (const fb::Error& e) {
        if (e.fileMissing()) return false;
        throw;
    }
}

}  // namespace engine
