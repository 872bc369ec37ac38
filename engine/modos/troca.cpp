// The files of the exchange: the copy, the atomic rename, the record of an exchange under way.
#include "engine/modos/troca.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/execucao/arquivos_seguros.h"

#include "engine/execucao/interrupcao.h"

namespace fs = std::filesystem;

namespace engine::troca {

namespace {

[[noreturn]] void falha(const std::string& oque) { throw std::system_error(errno, std::generic_category(), oque); }

struct Fd {
    int fd;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string pasta(const std::string& arquivo) {
    const std::string p = fs::path(arquivo).parent_path().string();
    return p.empty() ? "." : p;
}

}  // namespace

namespace {
std::string carimboDe(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char quando[32];
    std::strftime(quando, sizeof quando, "%Y%m%d-%H%M%S", &tm);
    return quando;
}
}  // namespace

std::string carimbo() { return carimboDe(std::time(nullptr)); }

std::string nomeLivre(const std::function<std::string(const std::string& quando)>& nome) {
    const std::time_t agora = std::time(nullptr);
    for (std::time_t t = agora;; ++t) {
        const std::string n = nome(carimboDe(t));
        if (seguro::tipoDe(n) == seguro::Tipo::Nada || t - agora > 100000) return n;
    }
}

std::string renomeiaLivre(const std::string& de, std::string para,
                          const std::function<std::string(const std::string& quando)>& nome,
                          const std::function<void(const std::string&)>& antes) {
    for (int tentativa = 0;; ++tentativa) {
        if (seguro::renomeiaSemSubstituir(de, para)) break;
        if (tentativa >= 100) {
            errno = EEXIST;
            falha(de + " -> " + para);
        }
        para = nomeLivre(nome);
        if (antes) antes(para);
    }
    sincronizaPasta(para);
    return para;
}

std::string nomeCopia(const std::string& banco) { return banco + ".cvtorv-copia"; }
std::string nomeRestaurando(const std::string& banco) { return banco + ".cvtorv-restaurando"; }
std::string nomeAnterior(const std::string& banco, int versao, const std::string& quando) {
    return banco + ".v" + std::to_string(versao) + "." + quando + ".anterior";
}
std::string nomeDesfeito(const std::string& banco, const std::string& quando) {
    return banco + "." + quando + ".desfeito";
}
std::string nomeDiario(const std::string& banco) { return banco + ".cvtorv-troca"; }

void sincroniza(const std::string& caminho) {
    Fd f(::open(caminho.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) falha(caminho);
    if (::fsync(f.fd) != 0) falha(caminho);
}

void sincronizaPasta(const std::string& arquivo) { sincroniza(pasta(arquivo)); }

void copiaArquivo(const std::string& de, const std::string& para, std::optional<mode_t> modo) {
    Fd origem(::open(de.c_str(), O_RDONLY | O_CLOEXEC));
    if (origem.fd < 0) falha(de);
    struct stat st {};
    if (::fstat(origem.fd, &st) != 0) falha(de);
    ::unlink(para.c_str());
    // Private until the owner and mode are set.
    Fd destino(::open(para.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (destino.fd < 0) falha(para);
    if (::ioctl(destino.fd, FICLONE, origem.fd) != 0) {
        off_t resta = st.st_size;
        // In slices, so that a request to end is seen within moments.
        constexpr off_t kFatia = off_t(64) << 20;
        while (resta > 0) {
            if (interrupcaoPedida()) throw Interrompida(0);
            const ssize_t n = ::copy_file_range(origem.fd, nullptr, destino.fd, nullptr,
                                                static_cast<size_t>(std::min(resta, kFatia)), 0);
            if (n < 0) falha(para);
            if (n == 0) break;
            resta -= n;
        }
        if (resta != 0) {
            errno = EIO;
            falha(de + " (cópia incompleta)");
        }
    }
    // The server's user must open the copy as it opens production. A user who
    // may not give files away keeps the group when it may.
    if (::fchown(destino.fd, st.st_uid, st.st_gid) != 0 &&
        ::fchown(destino.fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither: the copy stays this user's; attaching it says so if the server cannot open it.
    }
    if (::fchmod(destino.fd, modo.value_or(st.st_mode & 07777)) != 0) falha(para);
    if (::fsync(destino.fd) != 0) falha(para);
    sincronizaPasta(para);
}

void troca(const std::string& a, const std::string& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) falha(a + " <-> " + b);
    sincronizaPasta(b);
}

void renomeia(const std::string& de, const std::string& para) {
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) != 0) falha(de + " -> " + para);
    sincronizaPasta(para);
}

std::uintmax_t tamanho(const std::string& arquivo) {
    struct stat st {};
    if (::stat(arquivo.c_str(), &st) != 0) falha(arquivo);
    return static_cast<std::uintmax_t>(st.st_size);
}

ino_t inode(const std::string& arquivo) {
    struct stat st {};
    return ::stat(arquivo.c_str(), &st) == 0 ? st.st_ino : 0;
}

namespace {

// Whose record the tool trusts: it says which files to rename. This user's,
// root's, or the database owner's (the record takes the database's owner).
std::vector<uid_t> donosConfiaveis(const std::string& banco) {
    return {::geteuid(), 0, seguro::donoDoBanco(banco).uid};
}

}  // namespace

Trava::Trava(const std::string& banco) : banco_(banco), caminho_(nomeDiario(banco)) {
    // The file may be removed by the run that held it between our open and
    // our lock: the lock counts only on the file the name still points to.
    // Never opened through a link, nor a file another user left there.
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        fd_ = seguro::abreParaGravar(caminho_, seguro::donoDoBanco(banco), false, donosConfiaveis(banco)).fd.solta();
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // The holder notes its process right after taking the lock: give
            // it a moment, so that the refusal can name it.
            std::string t = texto();
            for (int i = 0; i < 50 && t.rfind("pid=") == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                t = texto();
            }
            ::close(fd_);
            fd_ = -1;
            const auto p = t.rfind("pid=");
            const long pid = p == std::string::npos ? 0 : std::atol(t.c_str() + p + 4);
            throw std::runtime_error(pid ? "processo " + std::to_string(pid) + " desta máquina"
                                         : "outro processo desta máquina");
        }
        struct stat a {
        }, b{};
        if (::fstat(fd_, &a) == 0 && ::lstat(caminho_.c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev) {
            anotaProcesso();
            return;
        }
        ::close(fd_);
        fd_ = -1;
    }
    errno = EAGAIN;
    falha(caminho_);
}

Trava::~Trava() {
    if (fd_ < 0) return;
    // Without a record there is no exchange under way: nothing to keep.
    bool vazio = false;
    try {
        vazio = !le();
    } catch (const std::exception&) {
    }
    struct stat st {};
    if (vazio && ::fstat(fd_, &st) == 0) seguro::removeSeFor(caminho_, st);
    ::close(fd_);
}

// Who holds the lock, for the refusal of another run.
void Trava::anotaProcesso() {
    const std::string t = "pid=" + std::to_string(::getpid()) + "\n";
    struct stat st {};
    if (::fstat(fd_, &st) == 0) (void)!::pwrite(fd_, t.data(), t.size(), st.st_size);
}

namespace {
std::optional<Diario> interpreta(const std::string& texto) {
    // Records follow one another; the last complete one holds.
    std::optional<Diario> ultimo;
    Diario d;
    std::istringstream in(texto);
    for (std::string linha; std::getline(in, linha);) {
        const auto eq = linha.find('=');
        if (eq == std::string::npos || in.eof()) continue;  // a line cut short
        const std::string k = linha.substr(0, eq), v = linha.substr(eq + 1);
        try {
            if (k == "de") d.de = v;
            else if (k == "guarda") d.guarda = v;
            else if (k == "inode") d.inodeNovo = static_cast<ino_t>(std::stoull(v));
            else if (k == "senhas") d.senhas = v == "1";
            else if (k == "versao") d.versao = std::stoi(v);
            else if (k == "pid") d.pid = std::stol(v);
            else if (k == "origem") d.origem = v;
        } catch (const std::exception&) {
            continue;
        }
        if (k == "operacao") {
            d.operacao = v;
            ultimo = d;
            d = Diario{};
        }
    }
    return ultimo;
}

}  // namespace

std::string Trava::texto() const {
    std::string texto;
    char buf[4096];
    for (off_t pos = 0;;) {
        const ssize_t n = ::pread(fd_, buf, sizeof buf, pos);
        if (n <= 0) break;
        texto.append(buf, static_cast<size_t>(n));
        pos += n;
    }
    return texto;
}

namespace {

// The files a record names lie beside the database and carry its name:
// anything else is not a record of this tool.
std::optional<Diario> confere(std::optional<Diario> d, const std::string& banco, const std::string& caminho) {
    if (!d || d->operacao == "ensaio") return d;
    const auto aoLado = [&](const std::string& n) {
        return n.empty() || (n.rfind(banco + ".", 0) == 0 && n.find('/', banco.size()) == std::string::npos);
    };
    if (!aoLado(d->de) || !aoLado(d->guarda))
        throw seguro::Recusado("O registro de troca " + caminho + " nomeia arquivos que não estão ao lado de " + banco +
                               ": não foi escrito pelo CVTORV. Confira quem o criou, remova-o e execute novamente.");
    return d;
}

}  // namespace

std::optional<Diario> Trava::le() const { return confere(interpreta(texto()), banco_, caminho_); }

std::optional<Diario> leDiario(const std::string& banco) {
    auto f = seguro::abreParaLer(nomeDiario(banco), donosConfiaveis(banco));
    if (!f) return std::nullopt;
    std::string texto;
    char buf[4096];
    for (ssize_t n; (n = ::read(f->get(), buf, sizeof buf)) > 0;) texto.append(buf, static_cast<size_t>(n));
    return confere(interpreta(texto), banco, nomeDiario(banco));
}

void Trava::grava(const Diario& d) {
    std::ostringstream o;
    o << "pid=" << d.pid << "\nversao=" << d.versao << "\nde=" << d.de << "\nguarda=" << d.guarda
      << "\ninode=" << d.inodeNovo << "\nsenhas=" << (d.senhas ? 1 : 0);
    if (!d.origem.empty()) o << "\norigem=" << d.origem;
    o << "\noperacao=" << d.operacao << "\n";
    const std::string t = o.str();
    // Appended, never rewritten: a cut while writing leaves the previous
    // record whole (operacao comes last and closes a record).
    struct stat st {};
    if (::fstat(fd_, &st) != 0) falha(caminho_);
    if (::pwrite(fd_, t.data(), t.size(), st.st_size) != static_cast<ssize_t>(t.size())) falha(caminho_);
    if (::fsync(fd_) != 0) falha(caminho_);
    sincronizaPasta(caminho_);
}

void Trava::apaga() {
    if (::ftruncate(fd_, 0) != 0) falha(caminho_);
    if (::fsync(fd_) != 0) falha(caminho_);
    anotaProcesso();
}

}  // namespace engine::troca
