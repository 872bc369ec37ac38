// Files the tool writes beside the database, beside ToRv.ini and under the
// temporary folder, where other users may also write: every name is reached
// through its folder's descriptor (openat), never through a symbolic link
// (O_NOFOLLOW), created only when new (O_EXCL), and a file found there is
// reused only when it is a plain file of one link and, where its content
// steers the tool, of a trusted owner. A name that holds something else is
// refused with a Portuguese sentence naming the file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::seguro {

// Something at a name the tool uses is not what it may use: the text says
// what was found there and what to do.
class Recusado : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An open descriptor, closed with the object.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool aberto() const { return fd_ >= 0; }
    int solta();  // gives the descriptor away

private:
    int fd_ = -1;
};

// The owner and mode of the tool's own files: the database's (without any
// execute bit), or this user and 0600 where there is no database yet.
struct Dono {
    uid_t uid;
    gid_t gid;
    mode_t modo;
};
Dono donoPadrao();
Dono donoDoBanco(const std::string& banco);  // donoPadrao() when it cannot be seen

// Gives an open file its owner (as far as this user may) and mode.
void aplicaDono(int fd, const Dono& dono);

// The folder part of a path ("." for a bare name) and the last name.
std::string pastaDe(const std::string& caminho);
std::string nomeDe(const std::string& caminho);

// The folder of `caminho`, opened to reach its names with *at() calls.
Fd abrePasta(const std::string& caminho);

// What a name holds, without following a link.
enum class Tipo { Nada, Arquivo, Link, Pasta, Outro };
Tipo tipoDe(const std::string& caminho);

// "o link simbólico", "a pasta"... for the refusals.
std::string descreveTipo(Tipo t);

// Creates `caminho`, which must not exist in any form (a link at the name is
// refused like a file), with `dono`'s owner and mode. Throws Recusado when
// something is there, std::system_error for other failures.
Fd criaNovo(const std::string& caminho, const Dono& dono);

// Opens `caminho` to write (appending when `acrescenta`), creating it with
// `dono` when missing. An existing name must be a plain file with one link
// (a hard link to another file is refused), owned by one of `donos` when
// given. `criado` tells whether this call made it. Recusado names what is in
// the way; other failures throw std::system_error.
struct Aberto {
    Fd fd;
    bool criado = false;
};
Aberto abreParaGravar(const std::string& caminho, const Dono& dono, bool acrescenta,
                      const std::vector<uid_t>& donos = {});

// Opens an existing plain file to read it, never through a link; nullopt
// when nothing is there. Throws Recusado for anything else at the name, or a
// file of an owner not in `donos` (when given).
std::optional<Fd> abreParaLer(const std::string& caminho, const std::vector<uid_t>& donos = {});

// Removes the name only while it still is the file `st` describes.
bool removeSeFor(const std::string& caminho, const struct stat& st);

// Renames within one folder, never replacing a name that exists (link,
// file or anything else): false when the new name is taken. Other failures
// throw std::system_error.
bool renomeiaSemSubstituir(const std::string& de, const std::string& para);

// Owner and mode given to a file someone else wrote (the server's backup),
// through a descriptor opened without following a link. False when it is
// not a plain file or cannot be opened.
bool igualaDono(const std::string& caminho, const Dono& dono);

// A new folder of this process under the temporary folder ($TMPDIR, else
// /tmp): a fresh random name (mkdtemp), mode 0700. `tambem` (a user name,
// such as the server's "firebird") may also read and write it, through an
// access list, or as the folder's group where the file system has none; ""
// nobody else. Throws Recusado when it cannot be made that way.
std::string pastaPrivada(const std::string& prefixo, const std::string& tambem = "");

}  // namespace engine::seguro
