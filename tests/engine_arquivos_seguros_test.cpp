// The tool's own files beside the database and under the temporary folder:
// what it finds at a name (a link, a folder, another user's file) is never
// followed nor replaced, and its private folders stay closed to other users.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/execucao/arquivos_seguros.h"
#include "engine/modos/troca.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;
namespace seguro = engine::seguro;

namespace {

// Reads the whole file as bytes. A missing or unreadable file gives an empty string, which then
// fails any comparison with expected content.
std::string le(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Each call empties and recreates its folder under the scratch directory, so a case never sees
// what an earlier run left. The returned path ends in a slash, so callers append a file name
// directly.
std::string pasta(const std::string& nome) {
    const std::string d = testdb::scratchDir() + "/" + nome;
    fs::remove_all(d);
    fs::create_directories(d);
    return d + "/";
}

// Runs f in a child process as user `usuario`; its exit status (0: f returned true).
int comoUsuario(const char* usuario, const std::function<bool()>& f) {
    // An unknown user returns -1 without forking, and the callers' `r == 0` checks then count it
    // as refused.
    const passwd* pw = ::getpwnam(usuario);
    if (!pw) return -1;
    const pid_t pid = ::fork();
    // In the child the group is set before the user, because once the uid is dropped the process
    // can no longer change its gid. Exit 2 marks a failed switch, distinct from f returning false
    // (1).
    if (pid == 0) {
        if (::setgid(pw->pw_gid) != 0 || ::setuid(pw->pw_uid) != 0) ::_exit(2);
        ::_exit(f() ? 0 : 1);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A child ended by a signal gives -1 rather than a status.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// What a case puts at the name before the tool opens it.
enum class Posto { Nada, ArquivoProprio, Link, LinkSemAlvo, Pasta, Fifo, LigacaoFisica, ArquivoDeOutro };

// Builds one case in its own folder. `alvo` always holds "original", and `nome` gets what the
// Posto asks for, so intocado can later show that nothing was written or created through the name.
struct Cenario {
    std::string dir, nome, alvo;
    explicit Cenario(const std::string& d, Posto p) : dir(d), nome(d + "arquivo"), alvo(d + "alvo") {
        std::ofstream(alvo) << "original";
        switch (p) {
            case Posto::Nada: break;
            case Posto::ArquivoProprio: std::ofstream(nome) << "antes\n"; break;
            case Posto::Link: fs::create_symlink(alvo, nome); break;
            // The link points at a file that does not exist yet. Following it would create that
            // file, and intocado checks for it.
            case Posto::LinkSemAlvo: fs::create_symlink(dir + "criado-pelo-link", nome); break;
            case Posto::Pasta: fs::create_directory(nome); break;
            case Posto::Fifo: ::mkfifo(nome.c_str(), 0600); break;
            // A hard link shares alvo's inode, so any write through the name would change alvo's
            // content.
            case Posto::LigacaoFisica: fs::create_hard_link(alvo, nome); break;
            case Posto::ArquivoDeOutro:
                std::ofstream(nome) << "antes\n";
                // The result is ignored. The test skips unless it runs as root, which may hand the
                // file to uid and gid 65534.
                [[maybe_unused]] const int r = ::chown(nome.c_str(), 65534, 65534);
                break;
        }
    }
    // Nothing outside the name changed: the link's target as it was, nothing made where a link pointed.
    void intocado() const {
        EXPECT_EQ(le(alvo), "original");
        EXPECT_FALSE(fs::exists(dir + "criado-pelo-link"));
    }
};

TEST(ArquivosSeguros, WhatIsFoundAtANameIsNeverFollowedNorReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "the cases give a file to user nobody, which only root may do";
    struct Caso {
        const char* nome;
        Posto posto;
        bool cria, grava, le;  // criaNovo, abreParaGravar (trusting this user and root), abreParaLer: accepted
    };
    const Caso casos[] = {
        {"nada", Posto::Nada, true, true, true},
        {"arquivo proprio", Posto::ArquivoProprio, false, true, true},
        {"link", Posto::Link, false, false, false},
        {"link sem alvo", Posto::LinkSemAlvo, false, false, false},
        {"pasta", Posto::Pasta, false, false, false},
        {"fifo", Posto::Fifo, false, false, false},
        {"ligacao fisica", Posto::LigacaoFisica, false, false, false},
        {"arquivo de outro usuario", Posto::ArquivoDeOutro, false, false, false},
    };
    // Files the tool creates take owner 0, group 0 and mode 0640, which the Nada case checks
    // below.
    const seguro::Dono dono{0, 0, 0640};
    // Owners accepted for an existing file are the running user and root. The ArquivoDeOutro file
    // belongs to 65534, which is in neither.
    const std::vector<uid_t> confiaveis{::geteuid(), 0};
    int i = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        for (int operacao = 0; operacao < 3; ++operacao) {
            // Each case and operation gets a fresh folder, numbered by i, because a file created
            // by operation 0 would otherwise change what operation 1 finds.
            const Cenario s(pasta("seguros-" + std::to_string(i++)), c.posto);
            bool aceito = true;
            try {
                if (operacao == 0) {
                    seguro::criaNovo(s.nome, dono);
                } else if (operacao == 1) {
                    auto a = seguro::abreParaGravar(s.nome, dono, true, confiaveis);
                    EXPECT_EQ(::write(a.fd.get(), "x\n", 2), 2);
                    EXPECT_EQ(a.criado, c.posto == Posto::Nada);
                } else {
                    // abreParaLer returns no value when nothing is there. That counts as accepted
                    // only for Nada; for every other case an empty result means refused.
                    aceito = seguro::abreParaLer(s.nome, confiaveis).has_value() || c.posto == Posto::Nada;
                }
            } catch (const seguro::Recusado& e) {
                aceito = false;
                // the sentence names the file and says what to do
                EXPECT_NE(std::string(e.what()).find(s.nome), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find("execute novamente"), std::string::npos) << e.what();
            }
            // Operation 0 is checked against cria, 1 against grava and 2 against le.
            const bool esperado = operacao == 0 ? c.cria : operacao == 1 ? c.grava : c.le;
            EXPECT_EQ(aceito, esperado) << "operation " << operacao;
            s.intocado();
            if (operacao == 1 && c.posto == Posto::ArquivoProprio) {
                // Opening for write appends: the "antes\n" already there is kept and "x\n" follows
                // it.
                EXPECT_EQ(le(s.nome), "antes\nx\n");
            }
            // Only operations 0 and 1 leave a file to inspect. lstat is used so that a link at the
            // name would show as a link, not as its target.
            if (operacao != 2 && c.posto == Posto::Nada) {
                struct stat st {};
                ASSERT_EQ(::lstat(s.nome.c_str(), &st), 0);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_mode & 07777, 0640u);  // the owner's mode it was given
            }
        }
    }
}

TEST(ArquivosSeguros, OwnFilesTakeTheDatabasesOwnerAndModeOr0600WithoutOne) {
    const std::string d = pasta("seguros-dono");
    std::ofstream(d + "banco.fdb") << "x";
    // Gives the database mode 0760. The expected 0660 shows the new file copies the database's
    // mode without the execute bit.
    fs::permissions(d + "banco.fdb", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                         fs::perms::group_write | fs::perms::owner_exec);
    struct Caso {
        std::string banco;
        mode_t modo;
    };
    // The first case takes the existing database's mode. A database path that does not exist and
    // an empty path both fall back to 0600.
    for (const auto& c : {Caso{d + "banco.fdb", 0660}, Caso{d + "nao-existe.fdb", 0600}, Caso{"", 0600}}) {
        SCOPED_TRACE(c.banco);
        const std::string nome = d + "proprio";
        // The name is removed first so each case creates the file anew rather than meeting the
        // previous case's file.
        fs::remove(nome);
        seguro::criaNovo(nome, seguro::donoDoBanco(c.banco));
        EXPECT_EQ(static_cast<mode_t>(fs::status(nome).permissions()), c.modo);
    }
}

TEST(ArquivosSeguros, PrivateFolderIsClosedToOtherUsersAndOpenToTheServersUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "other users are played by root through setuid";
    if (!::getpwnam("firebird")) GTEST_SKIP() << "no user firebird on this machine";
    // A temporary folder anybody may write, as /tmp is.
    const std::string tmp = pasta("seguros-tmp");
    // Mode 1777, writable by all with the sticky bit. TMPDIR points here, so the prefix check
    // below proves pastaPrivada created its folder under it.
    fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    struct Caso {
        const char* tambem;
        const char* usuario;
        bool podeCriar;
    };
    // tambem names a user also given access. Only when both tambem and usuario are firebird may
    // the child create anything; with no extra user, firebird is shut out too.
    for (const auto& c : {Caso{"", "nobody", false}, Caso{"firebird", "nobody", false},
                          Caso{"firebird", "firebird", true}, Caso{"", "firebird", false}}) {
        SCOPED_TRACE(std::string(c.tambem) + " / " + c.usuario);
        const std::string p = seguro::pastaPrivada("cvtorv-teste-", c.tambem);
        EXPECT_EQ(p.rfind(tmp, 0), 0u) << p;
        struct stat st {};
        ASSERT_EQ(::lstat(p.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, ::geteuid());
        EXPECT_EQ(st.st_mode & 0007, 0u);  // nothing for the others
        // The child tries to plant a symlink and to create a file exclusively. r is 0 only if both
        // succeed.
        const int r = comoUsuario(c.usuario, [&] {
            return ::symlink("/etc/passwd", (p + "producao.fbk").c_str()) == 0 &&
                   ::open((p + "escrito").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600) >= 0;
        });
        EXPECT_EQ(r == 0, c.podeCriar);
        fs::remove_all(p);
    }
    // Two folders never share a name.
    const std::string a = seguro::pastaPrivada("cvtorv-teste-"), b = seguro::pastaPrivada("cvtorv-teste-");
    EXPECT_NE(a, b);
    fs::remove_all(a);
    fs::remove_all(b);
    ::unsetenv("TMPDIR");
}

TEST(ArquivosSeguros, ARenameThatMeetsATakenNamePicksTheNextFreeStamp) {
    const std::string d = pasta("seguros-renomeia");
    const std::string banco = d + "TORV.FDB";
    // nomeAnterior builds the name for a stamp under version 20. The checks below rely only on its
    // ".v20." prefix and on a fixed length.
    const auto anterior = [&](const std::string& q) { return engine::troca::nomeAnterior(banco, 20, q); };
    struct Caso {
        const char* nome;
        std::function<void(const std::string&)> ocupa;  // what takes the first name
    };
    const Caso casos[] = {
        {"livre", [](const std::string&) {}},
        {"arquivo", [](const std::string& n) { std::ofstream(n) << "de outro"; }},
        {"link", [&](const std::string& n) { fs::create_symlink(d + "alvo", n); }},
        {"pasta", [](const std::string& n) { fs::create_directory(n); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // alvo and the copy are recreated each round because the folder is emptied at the end of
        // the loop.
        std::ofstream(d + "alvo") << "original";
        std::ofstream(banco + ".cvtorv-copia") << "a copia";
        const std::string primeiro = engine::troca::nomeLivre(anterior);
        // The chosen name is taken after nomeLivre picked it. renomeiaLivre must then move
        // elsewhere, without following the link or replacing the file or folder.
        c.ocupa(primeiro);
        std::vector<std::string> anotados;
        // The callback receives a name before the rename onto it. When the first name is free, it
        // is never called.
        const std::string usado = engine::troca::renomeiaLivre(banco + ".cvtorv-copia", primeiro, anterior,
                                                               [&](const std::string& n) { anotados.push_back(n); });
        EXPECT_EQ(le(usado), "a copia");
        EXPECT_EQ(le(d + "alvo"), "original");
        EXPECT_FALSE(fs::exists(banco + ".cvtorv-copia"));
        if (std::string(c.nome) == "livre") {
            EXPECT_EQ(usado, primeiro);
            EXPECT_TRUE(anotados.empty());
        } else {
            EXPECT_NE(usado, primeiro);
            // the new name is recorded before the rename, and has the form an undo looks for
            ASSERT_EQ(anotados.size(), 1u);
            EXPECT_EQ(anotados[0], usado);
            EXPECT_EQ(usado.size(), primeiro.size());
            EXPECT_EQ(usado.rfind(banco + ".v20.", 0), 0u) << usado;
            // The next free name now sorts after the one just used, so later stamps keep moving
            // forward.
            EXPECT_EQ(engine::troca::nomeLivre(anterior) > usado, true);
        }
        for (const auto& e : fs::directory_iterator(d)) fs::remove_all(e.path());
    }
}

TEST(ArquivosSeguros, ExchangeRecordOfAnotherUserOrNamingFilesElsewhereIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "the record is given to user nobody, which only root may do";
    const std::string d = pasta("seguros-diario");
    const std::string banco = d + "TORV.FDB";
    std::ofstream(banco) << "x";
    struct Caso {
        const char* nome;
        std::string texto;
        uid_t dono;
        bool aceito;
    };
    // A well-formed record whose de and guarda both name files beside the database.
    const std::string bom = "pid=1\nversao=20\nde=" + banco + ".cvtorv-copia\nguarda=" + banco +
                            ".v20.20260101-000000.anterior\ninode=0\nsenhas=0\noperacao=conversao\n";
    // Only a root-owned, well-formed record is accepted. The same text owned by 65534 is refused,
    // as are paths outside the database's folder, whether named directly or reached through "..".
    const Caso casos[] = {
        {"deste usuario", bom, 0, true},
        {"de outro usuario", bom, 65534, false},
        {"nomeia outro arquivo", "de=/etc/passwd\nguarda=/etc/x\noperacao=conversao\n", 0, false},
        {"nomeia outra pasta", "de=" + banco + ".cvtorv-copia\nguarda=" + banco + ".x/../../y\noperacao=conversao\n", 0,
         false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string registro = engine::troca::nomeDiario(banco);
        fs::remove(registro);
        std::ofstream(registro) << c.texto;
        ASSERT_EQ(::chown(registro.c_str(), c.dono, c.dono), 0);
        bool aceito = true;
        try {
            // Both the record reader and the lock's reader must accept. Either one refusing ends
            // the case as refused, and its message must name the record's path.
            engine::troca::leDiario(banco);
            engine::troca::Trava t(banco);
            t.le();
        } catch (const seguro::Recusado& e) {
            aceito = false;
            EXPECT_NE(std::string(e.what()).find(registro), std::string::npos) << e.what();
        }
        EXPECT_EQ(aceito, c.aceito);
        // Accepted or refused, the record still begins with the text written, so neither reader
        // truncated or rewrote it.
        EXPECT_EQ(le(registro).rfind(c.texto, 0), 0u);  // only ever appended to
    }
}

}  // namespace
