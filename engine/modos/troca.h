// Files beside the production database for the upgrade on a copy: the copy
// itself, the atomic exchange that puts it in production's place, the record
// of an exchange under way (so that a run cut off anywhere is finished or
// undone by the next one) and the lock that keeps one run per database.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace engine::troca {

// yyyymmdd-hhmmss, local time.
std::string carimbo();

// The name `nome` gives for the stamp of now, or of the first later second
// whose name nothing holds yet (a file, a link, anything).
std::string nomeLivre(const std::function<std::string(const std::string& quando)>& nome);

// Renames `de` (in the same folder) to `para`, never over a name that is
// taken: when it is, to the next free name `nome` gives, `antes` being told
// each new name before the rename is tried (to record it). Flushes the
// folder; returns the name used.
std::string renomeiaLivre(const std::string& de, std::string para,
                          const std::function<std::string(const std::string& quando)>& nome,
                          const std::function<void(const std::string&)>& antes = {});

// The working copy of a run and a restore under way: temporary names that the
// next run removes when it finds them.
std::string nomeCopia(const std::string& banco);
std::string nomeRestaurando(const std::string& banco);
// The previous file kept by an exchange: "<db>.v<ver>.<stamp>.anterior".
std::string nomeAnterior(const std::string& banco, int versao, const std::string& quando);
// The file an undo replaced: "<db>.<stamp>.desfeito".
std::string nomeDesfeito(const std::string& banco, const std::string& quando);
// The record of an exchange under way.
std::string nomeDiario(const std::string& banco);

// Copies a file nobody has open: a clone where the file system shares blocks,
// otherwise the bytes. Owner and mode are kept (as far as this user may), or
// `modo` when given; the copy and its folder are flushed. Errors throw
// std::system_error.
void copiaArquivo(const std::string& de, const std::string& para, std::optional<mode_t> modo = std::nullopt);

// Flushes a file's data, or a folder's entries, to the disk.
void sincroniza(const std::string& caminho);
void sincronizaPasta(const std::string& arquivo);  // the folder holding it

// Swaps the two names in one step and flushes the folder.
void troca(const std::string& a, const std::string& b);
// Renames in the same folder and flushes it.
void renomeia(const std::string& de, const std::string& para);

std::uintmax_t tamanho(const std::string& arquivo);
ino_t inode(const std::string& arquivo);  // 0 when missing

// What an exchange under way leaves behind, written before production is
// touched and flushed.
struct Diario {
    std::string operacao;  // "conversao" or "restauracao"
    std::string de;        // the file to be put in production's place
    std::string guarda;    // the name production's previous file takes
    ino_t inodeNovo = 0;   // `de`'s inode, once it is complete
    bool senhas = false;   // the security database's change waits for the exchange
    int versao = 0;        // production's version before
    long pid = 0;
    std::string origem;  // an undo's backup, marked as put back once the exchange is done
};

// The record as it stands, read without the lock (for --estado).
std::optional<Diario> leDiario(const std::string& banco);

// One run per database on this machine: a lock on the record's file, held
// until destroyed. Throws std::runtime_error naming the other run's process.
class Trava {
public:
    explicit Trava(const std::string& banco);
    ~Trava();
    Trava(const Trava&) = delete;
    Trava& operator=(const Trava&) = delete;

    std::optional<Diario> le() const;  // empty: no exchange under way
    void grava(const Diario& d);       // written and flushed
    void apaga();                      // the exchange is over

private:
    std::string texto() const;
    void anotaProcesso();
    std::string banco_, caminho_;
    int fd_ = -1;
};

}  // namespace engine::troca
