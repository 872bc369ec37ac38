// What a careless ToRv.ini, command line or database file gets from the
// console: one Portuguese sentence saying what was found and what to do
// (the server's text below it where it helps), exit 1 (2 for the command
// line), nothing created or changed. And a database the program cannot
// place (newer, or a catalogue that does not show its stored version) is
// left wholly alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <thread>

#include "engine/verificacoes/preflight.h"
#include "tests/support/harness.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/proxy_congelavel.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// True when t occurs anywhere in s. An empty t always matches, because find of an empty string
// returns 0.
bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

// Lists every path under dir, at any depth, as a full string. Comparing the sets taken before and
// after a run shows any file or folder that was added or removed, though not a change inside a
// file that already existed.
std::set<std::string> nomes(const std::string& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::recursive_directory_iterator(dir)) s.insert(e.path().string());
    return s;
}

// A database of the application (the tables it is known by) whose VER_CV holds text.
std::string verCvTexto(const std::string& nome) {
    // VER_CV is a VARCHAR, so its row can hold 'abc' where a version number is expected.
    // OP_CADPNEU and NUCLEOS are created beside OP_PARAM to give it the tables the application's
    // databases are known by.
    const std::string p = testdb::emptyDatabase(nome);
    auto db = fb::Attachment::open(testdb::serverParams(p));
    db.execute("CREATE TABLE OP_PARAM (COD_PARAM INTEGER, VER_CV VARCHAR(10))");
    db.execute("INSERT INTO OP_PARAM VALUES (1, 'abc')");
    db.execute("CREATE TABLE OP_CADPNEU (COD_PNEU INTEGER, COD_ENTRADA INTEGER)");
    db.execute("CREATE TABLE NUCLEOS (COD_NUCLEO INTEGER)");
    return p;
}

// Each case writes its own ToRv.ini into a fresh harness folder and runs the console with --fluxo
// 0. It then checks the exit status, the pieces of stderr, that the password never shows, that no
// database is created and that ToRv.log is the only new entry in the folder.
TEST(Recusas, EachSaysWhatWasFoundAndWhatToDo) {
    // The password is used only because every ini below carries it, and it must then be absent
    // from both outputs.
    const std::string senha = testdb::serverParams("").password;
    struct Caso {
        std::string nome;
        // the folder of ToRv.ini -> its text; may prepare files there
        std::function<std::string(const std::string& dir)> ini;
        // These follow "--console --fluxo 0". When they begin with --dir, the loop leaves out its
        // own --dir, so the case's option alone names the folder.
        std::string opcoes;  // more options
        int status;
        // A piece may contain {dir}, which is replaced by the harness folder before it is searched
        // for in stderr.
        std::vector<std::string> diz;  // pieces of stderr
    };
    // Every ini names localhost and the test password, so the cases differ only in DIRETORIO and
    // in the extra lines passed as mais, such as COPIA=talvez.
    const auto comDiretorio = [senha](const std::string& diretorio, const std::string& mais = "") {
        return "[DATABASE]\nDIRETORIO=" + diretorio + "\nSERVIDOR=localhost\nSENHA=" + senha + "\n" + mais;
    };
    const std::vector<Caso> casos = {
        {"pasta",
         [&](const std::string& d) {
             // The folder exists, so the refusal is about DIRETORIO naming a folder and not a
             // file; the expected text points to {dir}dados/TORV.FDB.
             fs::create_directory(d + "dados");
             return comDiretorio(d + "dados");
         },
         "",
         1,
         {"nomeia a pasta " + std::string("{dir}dados"), "{dir}dados/TORV.FDB", "execute novamente"}},
        {"pasta que nao existe",
         [&](const std::string& d) { return comDiretorio(d + "nao/existe/TORV.FDB"); },
         "",
         1,
         {"A pasta {dir}nao/existe", "não existe: crie-a", "Nada foi criado"}},
        {"arquivo vazio",
         [&](const std::string& d) {
             // Writes a zero-byte file. fs::perms::all gives every user read and write, so access
             // rights are not what the run trips on.
             std::ofstream(d + "vazio.fdb");
             fs::permissions(d + "vazio.fdb", fs::perms::all);
             return comDiretorio(d + "vazio.fdb");
         },
         "",
         1,
         {"{dir}vazio.fdb está vazio (0 bytes)", "cópia de segurança"}},
        {"arquivo truncado",
         [&](const std::string& d) {
             // Copies the first 16384 bytes of the template database into a file that keeps its
             // start and loses the rest. If the template is shorter, read stops early and the
             // remaining bytes stay zero.
             std::ifstream de(testdb::baselineTemplate(), std::ios::binary);
             std::string bytes(16384, '\0');
             de.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             std::ofstream(d + "cortado.fdb", std::ios::binary) << bytes;
             fs::permissions(d + "cortado.fdb", fs::perms::all);
             return comDiretorio(d + "cortado.fdb");
         },
         "",
         1,
         {"{dir}cortado.fdb está incompleto", "cópia de segurança"}},
        {"banco de outra aplicacao",
         [&](const std::string&) { return comDiretorio(testdb::emptyDatabase("recusa_outra")); },
         "",
         1,
         {"não é do TORV", "OP_PARAM", "confira se DIRETORIO"}},
        {"VER_CV com texto",
         [&](const std::string&) { return comDiretorio(verCvTexto("recusa_vercv")); },
         "",
         1,
         {"VER_CV de", "contém \"abc\"", "grave em VER_CV"}},
        {"COPIA desconhecida",
         [&](const std::string&) { return comDiretorio(testdb::pequeno("recusa_copia", 44), "COPIA=talvez\n"); },
         "",
         1,
         {"COPIA=talvez", "COPIA=0", "COPIA=FBK"}},
        {"linha longa demais",
         [&](const std::string& d) { return comDiretorio(d + std::string(200, 'p') + ".fdb"); },
         "",
         1,
         {"linha 2", "mais de 198"}},
        {"--dir nomeia um arquivo",
         [&](const std::string& d) { return comDiretorio(d + "x.fdb"); },
         "--dir {dir}ToRv.ini",
         1,
         {"--dir {dir}ToRv.ini nomeia um arquivo, não uma pasta", "ToRv.ini e QXPLENUC.FDB"}},
        {"--estado com --restaurar",
         [&](const std::string& d) { return comDiretorio(d + "x.fdb"); },
         "--estado --restaurar",
         2,
         {"--estado e --restaurar não podem ser usadas juntas"}},
        {"--ensaio com --restaurar",
         [&](const std::string& d) { return comDiretorio(d + "x.fdb"); },
         "--restaurar --ensaio",
         2,
         {"--restaurar e --ensaio não podem ser usadas juntas"}},
    };
    // Each case gets a new harness, which is removed at the end, so no case sees another's files.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        testdb::Harness h("recusa", false);
        std::ofstream(h.dir + "ToRv.ini", std::ios::trunc) << c.ini(h.dir);
        const auto troca = [&](std::string t) {
            // Replaces every {dir}, which is 5 characters, with the harness folder. The loop
            // condition sets i before each use.
            for (size_t i; (i = t.find("{dir}")) != std::string::npos;) t.replace(i, 5, h.dir);
            return t;
        };
        // The snapshot is taken after ini(h.dir) has run, so files the case prepared already count
        // as present.
        const std::set<std::string> antes = nomes(h.dir);
        // rfind("--dir", 0) == 0 tests whether the options begin with --dir. For "--dir
        // {dir}ToRv.ini" this gives "", so only the case's own --dir reaches the command line.
        const std::string dir = c.opcoes.rfind("--dir", 0) == 0 ? "" : " --dir " + h.dir;
        const auto s = testdb::roda("--console --fluxo 0" + dir + " " + troca(c.opcoes));
        EXPECT_EQ(s.status, c.status) << s.out << s.err;
        for (const auto& d : c.diz) EXPECT_TRUE(contem(s.err, troca(d))) << troca(d) << "\n" << s.err;
        // This is checked on both streams for every case, including the cases refused before any
        // connection.
        EXPECT_FALSE(contem(s.err + s.out, senha)) << "the password is never shown";
        // That text on stdout would mean the run went on to create a database instead of refusing.
        EXPECT_FALSE(contem(s.out, "Criando Base de Dados!")) << s.out;
        // Only the log of the refused run is new.
        std::set<std::string> depois = nomes(h.dir);
        // erase is harmless when no log was written, so this allows the log without requiring it.
        depois.erase(h.dir + "ToRv.log");
        EXPECT_EQ(depois, antes);
        fs::remove_all(h.dir);
    }
}

// Any two actions named together: exit 2 with the usage, nothing run.
TEST(Recusas, TwoActionsNamedTogetherExitTwoWithTheUsage) {
    // Each pair holds the options and the words that must name them. The reported order is fixed
    // by the program, not by the command line: "--ensaio --verificar" is reported as "--verificar
    // e --ensaio".
    const std::pair<std::string, std::string> casos[] = {
        {"--verificar --estado", "--estado e --verificar"},
        {"--ensaio --verificar", "--verificar e --ensaio"},
        {"--restaurar --verificar", "--verificar e --restaurar"},
        {"--verificar --estado --ensaio", "--estado e --verificar e --ensaio"},
    };
    for (const auto& [opcoes, juntas] : casos) {
        SCOPED_TRACE(opcoes);
        // /nao/existe is no real folder, so a run that got past the option check would fail in
        // some other way. The empty stdout below shows that nothing started.
        const auto s = testdb::roda("--console " + opcoes + " --dir /nao/existe");
        EXPECT_EQ(s.status, 2) << s.out << s.err;
        EXPECT_TRUE(contem(s.err, "cvtorv: " + juntas + " não podem ser usadas juntas")) << s.err;
        EXPECT_TRUE(contem(s.err, "uso: cvtorv")) << s.err;
        EXPECT_EQ(s.out, "");
    }
}

// The actions that only read (--verificar, --estado) and the rehearsal refuse
// what the run refuses, in the run's words: one Portuguese sentence, the
// engine's text below it where there is one, exit 1, nothing created beside
// the database but the log.
TEST(Recusas, EveryActionRefusesAsTheRun) {
    // The same refusals as the run's, checked once for each action that only reads and once for
    // the rehearsal.
    const std::string senha = testdb::serverParams("").password;
    struct Caso {
        std::string nome;
        // Receives the harness folder and may create the file there, or may ignore the folder and
        // build a database on the server.
        std::function<std::string(const std::string& dir)> banco;  // prepares it, returns its path
        std::vector<std::string> diz;                              // pieces of stderr
    };
    const std::vector<Caso> casos = {
        {"VER_CV com texto",
         [](const std::string&) { return verCvTexto("acao_vercv"); },
         {"VER_CV de", "contém \"abc\"", "grave em VER_CV", "Nada foi alterado"}},
        {"banco de outra aplicacao",
         [](const std::string&) { return testdb::emptyDatabase("acao_outra"); },
         {"não é do TORV", "OP_PARAM", "confira se DIRETORIO"}},
        {"arquivo vazio",
         [](const std::string& d) {
             std::ofstream(d + "vazio.fdb");
             fs::permissions(d + "vazio.fdb", fs::perms::all);
             return d + "vazio.fdb";
         },
         {"vazio.fdb está vazio (0 bytes)", "cópia de segurança"}},
        {"arquivo cortado",
         [](const std::string& d) {
             std::ifstream de(testdb::baselineTemplate(), std::ios::binary);
             std::string bytes(16384, '\0');
             de.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
             std::ofstream(d + "cortado.fdb", std::ios::binary) << bytes;
             fs::permissions(d + "cortado.fdb", fs::perms::all);
             return d + "cortado.fdb";
         },
         {"cortado.fdb está incompleto ou não é um banco de dados", "cópia de segurança", "\n"}},
        {"texto no lugar do banco",
         [](const std::string& d) {
             // The file holds 20000 'x' bytes, which is bigger than the cut copy and still not a
             // database. As with the cut copy, the expected "\n" requires a second line (the
             // engine's text) below the sentence.
             std::ofstream(d + "texto.fdb") << std::string(20000, 'x');
             fs::permissions(d + "texto.fdb", fs::perms::all);
             return d + "texto.fdb";
         },
         {"texto.fdb está incompleto ou não é um banco de dados", "\n"}},
    };
    for (const auto& c : casos) {
        // Each of the five cases runs under each of the three actions, giving 15 runs, each in a
        // fresh harness.
        for (const std::string acao : {"--verificar", "--estado", "--ensaio"}) {
            SCOPED_TRACE(c.nome + " " + acao);
            testdb::Harness h("acao", false);
            const std::string banco = c.banco(h.dir);
            std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
                << "[DATABASE]\nDIRETORIO=" << banco << "\nSERVIDOR=localhost\nSENHA=" << senha << "\n";
            const std::set<std::string> antes = nomes(h.dir);
            const auto s = testdb::roda("--console " + acao + " --dir " + h.dir);
            EXPECT_EQ(s.status, 1) << s.out << s.err;
            for (const auto& d : c.diz) EXPECT_TRUE(contem(s.err, d)) << d << "\n" << s.err;
            // "stoi" in stderr would mean a raw conversion error reached the user in place of the
            // sentence.
            EXPECT_FALSE(contem(s.err, "stoi")) << s.err;
            EXPECT_FALSE(contem(s.err + s.out, senha));
            std::set<std::string> depois = nomes(h.dir);
            depois.erase(h.dir + "ToRv.log");
            EXPECT_EQ(depois, antes);
            fs::remove_all(h.dir);
        }
    }
}

// A database at version 22 (its catalogue shows 20: steps 21 and 22 leave
// nothing of their own to find), marked newer than the program
// or already converted: left byte for byte as it was, with a note that says
// why; no repair of its keys, no fill, no backup.
TEST(Recusas, DatabaseNewerOrNotMatchingItsVersionIsLeftWhollyAlone) {
    // Built once, on first use, and shared by both cases: a database taken through step 22, after
    // fechaPrincipal and fechaSenhas on h.dm. Each case copies it instead of rebuilding it.
    static const std::string modelo = [] {
        testdb::Harness h("recusa22modelo");
        h.applyThrough(22);
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        return h.dbPath;
    }();
    struct Caso {
        int marcada;
        std::string diz;
    };
    // The same step-22 database is marked two ways. 46 expects the note from
    // engine::maisNovaQueOPrograma. 45 expects a note that the catalogue lacks what steps after 20
    // create.
    for (const auto& c : {Caso{46, engine::maisNovaQueOPrograma(46)},
                          Caso{45, "VER_CV é 45, mas {db} não tem o que os passos depois do 20 criam"}}) {
        SCOPED_TRACE(c.marcada);
        testdb::Harness h("recusa22_" + std::to_string(c.marcada), false);
        const std::string db = h.dir + "TORV.FDB";
        fs::copy_file(modelo, db, fs::copy_options::overwrite_existing);
        fs::permissions(db, fs::perms::all);
        h.writeIni(db);
        // The marking is written before the snapshot, so it is part of the state that must survive
        // unchanged.
        h.attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(c.marcada));
        // The constraint names read before the run must equal those read after it, which shows no
        // key was repaired or added.
        std::set<std::string> restricoesAntes;
        {
            auto a = h.attach();
            for (const auto& r : a.query("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS").rows)
                restricoesAntes.insert(*r[0]);
        }
        testdb::assenta(db);
        // The photograph is taken after assenta. An empty result from paginasAlteradas further
        // down means no page of the file changed.
        const auto antes = testdb::fotografa(db);
        const std::set<std::string> arquivos = nomes(h.dir);
        const auto s = testdb::roda("--console --fluxo 0 --dir " + h.dir);
        // Exit 0: a database left alone is reported as already converted, not as an error.
        EXPECT_EQ(s.status, 0) << s.out << s.err;
        std::string diz = c.diz;
        // Only the first {db} is replaced, which is enough because the 45 case has one and the 46
        // case has none.
        if (const auto i = diz.find("{db}"); i != std::string::npos) diz.replace(i, 4, db);
        EXPECT_TRUE(contem(s.out, "SISTEMA JÁ FOI CONVERTIDO!")) << s.out;
        EXPECT_TRUE(contem(s.out, diz)) << diz << "\n" << s.out;
        EXPECT_EQ(testdb::paginasAlteradas(antes, testdb::fotografa(db)), std::vector<long>{});
        std::set<std::string> restricoesDepois;
        {
            auto a = h.attach();
            for (const auto& r : a.query("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS").rows)
                restricoesDepois.insert(*r[0]);
        }
        EXPECT_EQ(restricoesDepois, restricoesAntes);
        std::set<std::string> depois = nomes(h.dir);
        depois.erase(h.dir + "ToRv.log");
        EXPECT_EQ(depois, arquivos);  // no backup, no copy
        // The note must reach ToRv.log as well as stdout.
        std::ifstream f(h.dir + "ToRv.log");
        const std::string log{std::istreambuf_iterator<char>(f), {}};
        EXPECT_TRUE(contem(log, diz)) << log;
    }
}

// A server that accepts the connection and never answers: the run says so
// while it waits, naming the server, and when the attach fails at last the
// error says what happened.
TEST(Recusas, ServerThatNeverAnswersIsSaidWhileTheRunWaits) {
    // This run goes through the harness's conv and ui inside the test process, not through the
    // executable, so the status callback can be watched as it happens.
    testdb::Harness h("recusa_mudo", false);
    // The proxy is held in an optional so that reset() inside the callback can end the relay while
    // the run is still waiting.
    std::optional<testdb::ProxyCongelavel> proxy(std::in_place, 0);
    const std::string host = proxy->host();
    std::ofstream(h.dir + "ToRv.ini", std::ios::trunc)
        << "[DATABASE]\nDIRETORIO=" << h.dir << "TORV.FDB\nSERVIDOR=" << host
        << "\nSENHA=" << testdb::serverParams("").password << "\n";
    std::vector<std::string> avisos;
    // Status lines without "não responde há" are ignored, and each waiting notice is kept.
    h.ui.aoStatus = [&](const std::string& s) {
        if (!contem(s, "não responde há")) return;
        avisos.push_back(s);
        // Said twice: the relay goes, and the attach fails at once.
        if (avisos.size() == 2) proxy.reset();
    };
    std::string erro;
    try {
        h.conv.btnExecClick();
    } catch (const std::exception& e) {
        erro = e.what();
    }
    // There must be exactly two notices, because the second one resets the proxy, after which the
    // attach fails and the waiting ends.
    ASSERT_EQ(avisos.size(), 2u) << erro;
    for (const auto& a : avisos) {
        EXPECT_TRUE(contem(a, "O servidor " + host + " aceitou a conexão")) << a;
        EXPECT_TRUE(contem(a, h.dir + "TORV.FDB")) << a;
    }
    // The exception text must explain the failure: the server accepted the connection but gave no
    // answer in time.
    EXPECT_TRUE(contem(erro, "aceitou a conexão, mas não respondeu em ")) << erro;
    // The failed attach left no database file behind.
    EXPECT_FALSE(fs::exists(h.dir + "TORV.FDB"));
}

}  // namespace
