// The disk beside a database, as this machine sees it: whether the files of
// the database's server are visible here, and the free space of a folder.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace engine {

// The embedded engine ("") or a server on this machine (localhost, its
// loopback addresses or this machine's name, with or without "/port"): the
// paths it is given are paths of this machine too.
bool arquivosDestaMaquina(const std::string& servidor);

// Free space for this user in the folder, in bytes; nullopt where the folder
// cannot be seen.
std::optional<std::uintmax_t> espacoLivre(const std::string& pasta);

// What a copy of `tamanho` bytes needs: the copy and a margin (a tenth of it,
// at least 64 MiB) for the database's own growth and the log.
std::uintmax_t espacoNecessario(std::uintmax_t tamanho);

// Refuses (Recusa) when the folder holds less than espacoNecessario(tamanho)
// free, naming `paraQue`, the folder and both figures. A folder that cannot be
// seen is not checked: returns false then, true when checked and enough.
bool exigeEspacoLivre(const std::string& pasta, std::uintmax_t tamanho, const std::string& paraQue);

// An error that is a full disk (ENOSPC): the file system's, the engine's
// status vector or, through a server, its text.
bool faltouEspaco(const std::exception& e);

// "12.3 MB" (10^6 bytes), as the message shows sizes.
std::string megabytes(std::uintmax_t bytes);

}  // namespace engine
