// Files created, opened and removed without following links.
#include "engine/execucao/arquivos_seguros.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace engine::seguro {

namespace {

// Builds the exception from the current errno, so it must be called before anything else can
// change errno.
[[noreturn]] void falha(const std::string& oque) { throw std::system_error(errno, std::generic_category(), oque); }

// An empty list trusts every owner; otherwise the uid must be in it.
bool confiavel(uid_t uid, const std::vector<uid_t>& donos) {
    return donos.empty() || std::find(donos.begin(), donos.end(), uid) != donos.end();
}

// Gives "name (uid)", e.g. "root (0)", or just the number when no account matches.
std::string nomeDoUsuario(uid_t uid) {
    if (const passwd* p = ::getpwuid(uid)) return std::string(p->pw_name) + " (" + std::to_string(uid) + ")";
    return std::to_string(uid);
}

[[noreturn]] void recusaTipo(const std::string& caminho, Tipo t) {
    throw Recusado("Há " + descreveTipo(t) + " em " + caminho +
                   ", onde o CVTORV grava um arquivo seu: ele não o segue nem o substitui. Remova-o (confira antes "
                   "quem o criou) e execute novamente.");
}

[[noreturn]] void recusaDono(const std::string& caminho, const struct stat& st) {
    throw Recusado("O arquivo " + caminho + " pertence ao usuário " + nomeDoUsuario(st.st_uid) +
                   ", não a este usuário, ao root nem ao dono do banco de dados: o CVTORV não confia no que ele diz. "
                   "Confira quem o criou, remova-o e execute novamente.");
}

// What is at an open name: a plain file of one link, or refused.
void exigeArquivoSimples(const std::string& caminho, const struct stat& st) {
    // Anything but a regular file is refused, with folders named as such in the message.
    if (!S_ISREG(st.st_mode)) recusaTipo(caminho, S_ISDIR(st.st_mode) ? Tipo::Pasta : Tipo::Outro);
    // A second hard link means the same data is reachable under another name, so a count other
    // than one is refused.
    if (st.st_nlink != 1)
        throw Recusado("O arquivo " + caminho + " tem " + std::to_string(st.st_nlink) +
                       " nomes (ligações físicas): pode ser outro arquivo com este nome, e o CVTORV não o usa. "
                       "Remova este nome e execute novamente.");
}

}  // namespace

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

// Closes the descriptor held before taking over the other one; the self-assignment check keeps a
// descriptor from being closed while still in use.
Fd& Fd::operator=(Fd&& o) noexcept {
    if (this != &o) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

// After this the caller must close the descriptor, since the destructor no longer will.
int Fd::solta() {
    const int f = fd_;
    fd_ = -1;
    return f;
}

Dono donoPadrao() { return {::geteuid(), ::getegid(), 0600}; }

// The mode keeps only the read and write bits, e.g. a database at 0750 gives 0640; an empty path,
// a failed stat or a non-regular file falls back to this user and 0600.
Dono donoDoBanco(const std::string& banco) {
    struct stat st {};
    if (banco.empty() || ::stat(banco.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return donoPadrao();
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 0666)};
}

// Every failure here is ignored: the file keeps whatever owner or mode it could not be given.
void aplicaDono(int fd, const Dono& dono) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    // Only root may give a file away; a user may still pass it to a group of its own.
    if ((st.st_uid != dono.uid || st.st_gid != dono.gid) && ::fchown(fd, dono.uid, dono.gid) != 0) [[maybe_unused]]
        const int r = ::fchown(fd, static_cast<uid_t>(-1), dono.gid);
    // Compares the permission bits, setuid, setgid and sticky included, and calls fchmod only when
    // they differ.
    if ((st.st_mode & 07777) != dono.modo) [[maybe_unused]]
        const int r = ::fchmod(fd, dono.modo);
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".".
std::string pastaDe(const std::string& caminho) {
    const auto barra = caminho.rfind('/');
    if (barra == std::string::npos) return ".";
    return barra == 0 ? "/" : caminho.substr(0, barra);
}

std::string nomeDe(const std::string& caminho) {
    const auto barra = caminho.rfind('/');
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// Every *at call in this file goes through this descriptor, so the last name is looked up inside
// the folder that was opened.
Fd abrePasta(const std::string& caminho) {
    const std::string p = pastaDe(caminho);
    Fd d(::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d.aberto()) falha(p);
    return d;
}

// Uses lstat, so a link is reported as a link even when its target is missing; any lstat failure
// counts as Nada.
Tipo tipoDe(const std::string& caminho) {
    struct stat st {};
    if (::lstat(caminho.c_str(), &st) != 0) return Tipo::Nada;
    if (S_ISLNK(st.st_mode)) return Tipo::Link;
    if (S_ISREG(st.st_mode)) return Tipo::Arquivo;
    if (S_ISDIR(st.st_mode)) return Tipo::Pasta;
    return Tipo::Outro;
}

std::string descreveTipo(Tipo t) {
    switch (t) {
        case Tipo::Nada: return "nada";
        case Tipo::Arquivo: return "um arquivo";
        case Tipo::Link: return "um link simbólico";
        case Tipo::Pasta: return "uma pasta";
        case Tipo::Outro: return "um arquivo especial";
    }
    return "algo";
}

// A file created here is always new: with O_EXCL and O_NOFOLLOW, even a dangling link at the name
// makes the open fail.
Fd criaNovo(const std::string& caminho, const Dono& dono) {
    Fd pasta = abrePasta(caminho);
    // Private until its owner and mode are set.
    Fd f(::openat(pasta.get(), nomeDe(caminho).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!f.aberto()) {
        // EEXIST means something is already at the name; tipoDe looks again to say what, for the
        // message.
        if (errno == EEXIST) recusaTipo(caminho, tipoDe(caminho));
        falha(caminho);
    }
    aplicaDono(f.get(), dono);
    return f;
}

// Up to five rounds of "create, else open what is there"; only a created file is given `dono`,
// while one found there keeps its owner and mode, and O_RDWR without O_TRUNC keeps its content.
Aberto abreParaGravar(const std::string& caminho, const Dono& dono, bool acrescenta, const std::vector<uid_t>& donos) {
    Fd pasta = abrePasta(caminho);
    const std::string nome = nomeDe(caminho);
    const int modo = acrescenta ? (O_WRONLY | O_APPEND) : O_RDWR;
    // Created new, or the file already there: never a link, a folder or a device.
    for (int tentativa = 0; tentativa < 5; ++tentativa) {
        Fd f(::openat(pasta.get(), nome.c_str(), modo | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (f.aberto()) {
            aplicaDono(f.get(), dono);
            return {std::move(f), true};
        }
        // Any failure other than the name being taken is reported as it is.
        if (errno != EEXIST) falha(caminho);
        // O_NONBLOCK keeps the open of a named pipe from hanging and O_NOCTTY keeps a terminal
        // from becoming the controlling one; O_NOFOLLOW makes a link fail with ELOOP.
        f = Fd(::openat(pasta.get(), nome.c_str(), modo | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!f.aberto()) {
            if (errno == ENOENT) continue;  // removed meanwhile: create it
            // ELOOP is a link, EISDIR a folder, and ENXIO a pipe with no reader or a device
            // without a device behind it.
            if (errno == ELOOP || errno == EISDIR || errno == ENXIO) recusaTipo(caminho, tipoDe(caminho));
            falha(caminho);
        }
        struct stat st {};
        if (::fstat(f.get(), &st) != 0) falha(caminho);
        // The checks use fstat on the descriptor, so they describe the very file that will be
        // written.
        exigeArquivoSimples(caminho, st);
        if (!confiavel(st.st_uid, donos)) recusaDono(caminho, st);
        // Plain again for the writes that follow.
        ::fcntl(f.get(), F_SETFL, modo & O_APPEND);
        return {std::move(f), false};
    }
    // Five rounds each finding the name gone again are reported as EAGAIN.
    errno = EAGAIN;
    falha(caminho);
}

std::optional<Fd> abreParaLer(const std::string& caminho, const std::vector<uid_t>& donos) {
    // O_NOFOLLOW applies only to the last name, which must be a file and not a link.
    Fd f(::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!f.aberto()) {
        // A missing file is a normal outcome, not an error.
        if (errno == ENOENT) return std::nullopt;
        if (errno == ELOOP) recusaTipo(caminho, Tipo::Link);
        falha(caminho);
    }
    struct stat st {};
    if (::fstat(f.get(), &st) != 0) falha(caminho);
    exigeArquivoSimples(caminho, st);
    if (!confiavel(st.st_uid, donos)) recusaDono(caminho, st);
    return f;
}

bool removeSeFor(const std::string& caminho, const struct stat& st) {
    Fd pasta = abrePasta(caminho);
    const std::string nome = nomeDe(caminho);
    struct stat agora {};
    // The name is looked up again without following a link; when it has vanished, nothing is
    // removed.
    if (::fstatat(pasta.get(), nome.c_str(), &agora, AT_SYMLINK_NOFOLLOW) != 0) return false;
    // A different device or inode means another file has taken the name since `st` was read, so it
    // is left in place.
    if (agora.st_dev != st.st_dev || agora.st_ino != st.st_ino) return false;
    return ::unlinkat(pasta.get(), nome.c_str(), 0) == 0;
}

bool renomeiaSemSubstituir(const std::string& de, const std::string& para) {
    // RENAME_NOREPLACE makes the existence check and the rename a single step, so a name created
    // in between is never overwritten; the paths resolve from the current directory.
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return false;
    falha(de + " -> " + para);
}

bool igualaDono(const std::string& caminho, const Dono& dono) {
    Fd f(::open(caminho.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    // True means the file passed these checks; the owner and mode changes themselves may still
    // have been declined.
    if (!f.aberto() || ::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    aplicaDono(f.get(), dono);
    return true;
}

namespace {

// A POSIX access list as the kernel stores it (system.posix_acl_access):
// the owner, one named user, the group, the mask and the others.
bool daAcesso(const std::string& pasta, uid_t uid) {
    struct Entrada {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    // The owner, group, mask and others entries take no id, so they get all bits set.
    constexpr std::uint32_t kSemId = static_cast<std::uint32_t>(-1);
    struct {
        std::uint32_t versao = 2;
        Entrada e[5];
    } acl;
    // Permission 7 grants read, write and search, which a folder needs so the named user can enter
    // it; the mask of 7 lets that entry's grant take effect.
    acl.e[0] = {0x01, 7, kSemId};  // the owner
    acl.e[1] = {0x02, 7, uid};     // the named user
    acl.e[2] = {0x04, 0, kSemId};  // the group
    acl.e[3] = {0x10, 7, kSemId};  // the mask
    acl.e[4] = {0x20, 0, kSemId};  // the others
    // The structure is 4 header bytes plus five 8-byte entries, 44 in all; a failure leaves errno
    // for the caller.
    return ::setxattr(pasta.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) == 0;
}

}  // namespace

// Returns the folder's path with a trailing "/", ready for a file name to be appended.
std::string pastaPrivada(const std::string& prefixo, const std::string& tambem) {
    std::string base = "/tmp";
    // TMPDIR is used only when it is an absolute path; trailing slashes are trimmed, e.g.
    // "/var/tmp//" becomes "/var/tmp".
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/') base = t;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    std::string modelo = base + "/" + prefixo + "XXXXXX";
    // mkdtemp replaces the six X's with a fresh name and creates the folder with mode 0700.
    if (!::mkdtemp(modelo.data()))
        throw Recusado("Não foi possível criar uma pasta temporária em " + base + " (" + std::strerror(errno) +
                       "): defina TMPDIR com uma pasta gravável e execute novamente.");
    const std::string pasta = modelo;
    if (tambem.empty()) return pasta + "/";
    const passwd* outro = ::getpwnam(tambem.c_str());
    // A user name with no account adds nobody, and the folder stays private.
    if (!outro) return pasta + "/";
    if (daAcesso(pasta, outro->pw_uid)) return pasta + "/";
    // Without access lists: the other user's group, where this user may give it.
    const int erroAcl = errno;
    // Changes only the group, to the other user's primary one, and opens it to that group alone,
    // never to others.
    if (::chown(pasta.c_str(), static_cast<uid_t>(-1), outro->pw_gid) == 0 && ::chmod(pasta.c_str(), 0770) == 0)
        return pasta + "/";
    ::rmdir(pasta.c_str());
    // The folder is already removed, so a refused call leaves nothing behind.
    throw Recusado("A pasta temporária " + pasta + " não pôde ser aberta ao usuário " + tambem +
                   " do servidor sem abri-la a todos (" + std::strerror(erroAcl) +
                   "): defina TMPDIR com uma pasta num sistema de arquivos com listas de acesso (ACL), ou execute "
                   "como root, e tente novamente.");
}

}  // namespace engine::seguro
