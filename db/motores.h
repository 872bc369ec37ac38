// Engines of other Firebird majors installed beside this client's own. Each
// Debian package of an engine puts it under its own root
// (<lib>/firebird/<major>/plugins: Firebird 3's Engine12 beside Firebird 4's
// root, say), where this client's plugin manager does not look. Before the
// client library starts, the program points it (FIREBIRD) at a private root
// of its own: the client's root as it is, with a plugins.conf that also names
// those engines by their path. Its own engine and its Providers stay the
// client's: the other engines serve only attachments and services that name
// them (Params::provedor).
#pragma once

#include <string>
#include <vector>

namespace fb {

struct RaizDosMotores {
    std::string raiz;                   // the private root in use ("" none: the client's own)
    std::vector<std::string> vizinhos;  // the engines it adds, by their module's path
};

// Prepares the private root once, when this client has neighbours and
// FIREBIRD is not already set; what it did. Safe to call more than once;
// must run before anything else of the client library. Not called yet:
// Firebird 3's engine loaded this way beside Firebird 4's refuses every
// character set but the built-in ones (measured on Debian 13: it reads
// Firebird 4's character-set modules from the shared root).
const RaizDosMotores& raizDosMotores();

}  // namespace fb
