// The upgrade on a copy exchanged with production: a run killed anywhere
// leaves production as it was or as a finished run leaves it, with no run
// again; the undo puts the previous version back; and the runs that stay in
// place say why. The console program as a separate process, over the server,
// on a version-20 database with live rows.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "db/propriedades.h"
#include "db/servicos.h"
#include "engine/modos/troca.h"
#include "tests/support/harness.h"
#include "tests/support/live_rows.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

bool contem(const std::string& s, const std::string& t) { return s.find(t) != std::string::npos; }

std::string le(const std::string& f) {
    std::ifstream i(f);
    return std::string(std::istreambuf_iterator<char>(i), {});
}

// The program in the background, its output in files. --forcar: the test
// watches the database through connections of its own.
testdb::Fundo programa(const std::string& dir) {
    return testdb::Fundo(dir, {"--console", "--dir", dir, "--fluxo", "1", "--forcar"});
}

struct Estado {
    std::string catalogo, valores;
    bool operator==(const Estado&) const = default;
};

Estado estadoDe(const std::string& banco) {
    auto db = fb::Attachment::open(testdb::serverParams(banco));
    return {live::catalogue(db), live::values(db)};
}

bool desligado(const std::string& banco) {
    try {
        fb::Attachment::open(testdb::serverParams(banco)).close();
        return false;
    } catch (const fb::Error& e) {
        return fb::foraDeUso(e);
    }
}

std::string modulo(const std::string& dir) {
    auto db = fb::Attachment::open(testdb::serverParams(dir + "QXPLENUC.FDB"));
    return db.query("SELECT UCMODULE FROM UCTABRIGHTS WHERE UCCOMPNAME = 'mnuClientes'").rows.at(0).at(0).value_or("");
}

// Version 20 with live rows, built once: the file every case starts from.
const std::string& modelo20() {
    static const std::string f = [] {
        testdb::Harness h("troca_modelo");
        {
            auto db = h.attach();
            live::fill(db);
        }
        h.applyThrough(6);
        h.dm.fechaPrincipal();
        {
            auto db = h.attach();
            live::fillFromStep6(db);
        }
        h.conv.abreConexoes();
        h.conv.aplicaPassos(7, 20);
        h.db().execute("UPDATE OP_PARAM SET VER_CV = 20");
        h.dm.fechaPrincipal();
        h.dm.fechaSenhas();
        return h.dbPath;
    }();
    return f;
}

// A harness on a fresh copy of the model, owned by the server as a plant's is.
std::unique_ptr<testdb::Harness> caso(const std::string& nome) {
    auto h = std::make_unique<testdb::Harness>(nome, false);
    const std::string banco = testdb::scratchDir() + "/" + nome + ".fdb";
    fs::copy_file(modelo20(), banco, fs::copy_options::overwrite_existing);
    const passwd* fb = ::getpwnam("firebird");
    if (!fb || ::chown(banco.c_str(), fb->pw_uid, fb->pw_gid) != 0)
        fs::permissions(
            banco, fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
    else
        fs::permissions(
            banco, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write);
    h->writeIni(banco);
    return h;
}

const Estado& antes() {
    static const Estado e = estadoDe(modelo20());
    return e;
}

// The end of a run nothing disturbed.
const Estado& depois() {
    static const Estado e = [] {
        auto h = caso("troca_ref");
        testdb::Fundo p = programa(h->dir);
        EXPECT_NE(p.espera(), 1) << le(p.err);  // 3: alerts over the live rows
        return estadoDe(h->dbPath);
    }();
    return e;
}

std::string nulosComoZero(std::string t) {
    for (size_t i; (i = t.find("|<null>|")) != std::string::npos;) t.replace(i, 8, "|0|");
    return t;
}

// The files beside a database whose names end so.
std::vector<std::string> aoLado(const std::string& banco, const std::string& fim) {
    std::vector<std::string> v;
    const std::string nome = fs::path(banco).filename().string();
    for (const auto& f : fs::directory_iterator(fs::path(banco).parent_path())) {
        const std::string n = f.path().filename().string();
        if (n.rfind(nome + ".", 0) == 0 && n.size() > fim.size() &&
            n.compare(n.size() - fim.size(), fim.size(), fim) == 0)
            v.push_back(f.path().string());
    }
    return v;
}

// Killed outright at each point of a run on a copy: production, read as the
// kill left it, is the database before the run or the finished one; the
// security database follows production. Then the next run completes and
// leaves nothing of the killed one behind.
TEST(RunOnACopy, KilledAnywhereLeavesProductionBeforeOrAfterWithNoRunAgain) {
    ASSERT_NE(antes(), depois());
    const std::string moduloAntes = "Cadastro";
    const std::vector<std::string> pontos = {
        "Conversão numa cópia do banco de dados",  // the start
        "Copiando BD!",
        "passo 21 aplicado",
        "passo 25 aplicado",
        "passo 28 aplicado",
        "passo 30 aplicado",
        "passo 40 aplicado",
        "passo 44 aplicado",
        "passo 45 aplicado",
        "Gravando a cópia convertida",       // the flush
        "Banco de dados convertido em uso",  // right after the exchange
    };
    int comoAntes = 0, comoDepois = 0;
    for (size_t i = 0; i < pontos.size(); ++i) {
        SCOPED_TRACE("killed at: " + pontos[i]);
        auto h = caso("troca_kill" + std::to_string(i));
        testdb::Fundo p = programa(h->dir);
        ASSERT_TRUE(p.esperaSaida(pontos[i])) << le(p.out) << le(p.err);
        if (p.pid > 0) {
            ::kill(p.pid, SIGKILL);
            p.espera();
        }

        if (desligado(h->dbPath)) {
            // Left shut: --estado says so, and the file is production as it was.
            const auto s = testdb::roda("--console --estado --dir " + h->dir);
            EXPECT_EQ(s.status, 0) << s.err;
            EXPECT_TRUE(contem(s.out, "Fora de uso: uma conversão interrompida")) << s.out;
            fb::religaBanco(testdb::serverParams(h->dbPath));
        }
        const Estado e = estadoDe(h->dbPath);
        const bool ehAntes = e == antes(), ehDepois = e == depois();
        EXPECT_TRUE(ehAntes || ehDepois);
        comoAntes += ehAntes;
        comoDepois += ehDepois;
        if (ehAntes) {
            EXPECT_EQ(modulo(h->dir), moduloAntes);
        }
        if (ehDepois) {
            // The previous file is kept, shut, under its final or its working name.
            auto guardados = aoLado(h->dbPath, ".anterior");
            for (const auto& c : aoLado(h->dbPath, ".cvtorv-copia")) guardados.push_back(c);
            ASSERT_EQ(guardados.size(), 1u);
            EXPECT_TRUE(desligado(guardados[0]));
        }

        testdb::Fundo de_novo = programa(h->dir);
        EXPECT_NE(de_novo.espera(), 1) << le(de_novo.err);
        EXPECT_EQ(estadoDe(h->dbPath), depois());
        EXPECT_EQ(modulo(h->dir), "QX Chão de Fábrica");
        EXPECT_TRUE(aoLado(h->dbPath, ".cvtorv-copia").empty());
        EXPECT_FALSE(fs::exists(h->dbPath + ".cvtorv-troca"));
        EXPECT_EQ(aoLado(h->dbPath, ".anterior").size(), 1u);
    }
    // Both sides of the exchange were reached.
    EXPECT_GT(comoAntes, 0);
    EXPECT_GT(comoDepois, 0);
}

// A run on the copy that stops (here on SIGTERM) leaves production as it was,
// in use, and says so; its copy goes.
TEST(RunOnACopy, StoppedRunLeavesProductionAsItWasInUse) {
    auto h = caso("troca_sinal");
    testdb::Fundo p = programa(h->dir);
    ASSERT_TRUE(p.esperaSaida("passo 30 aplicado")) << le(p.err);
    ASSERT_GT(p.pid, 0);
    ::kill(p.pid, SIGTERM);
    EXPECT_EQ(p.espera(), 1);
    const std::string out = le(p.out);
    EXPECT_TRUE(contem(out, "O banco de dados " + h->dbPath + " ficou como estava, em uso.")) << out;
    EXPECT_FALSE(contem(out, "Concluído!")) << out;
    EXPECT_FALSE(desligado(h->dbPath));
    EXPECT_EQ(estadoDe(h->dbPath), antes());
    EXPECT_TRUE(aoLado(h->dbPath, ".cvtorv-copia").empty());
    EXPECT_TRUE(aoLado(h->dbPath, ".anterior").empty());
    EXPECT_EQ(modulo(h->dir), "Cadastro");
}

// Which way a run goes is said on the console and in the log; the copy path
// names both files and leaves the previous one, with the owner and mode of
// production's.
TEST(RunOnACopy, RunSaysWhichWayItWentAndWhy) {
    struct Caso {
        std::string ini;  // added to ToRv.ini
        std::string diz;
        bool anterior;
    };
    for (const Caso& c :
         {Caso{"", "Conversão numa cópia do banco de dados (servidor nesta máquina e pasta gravável).", true},
          Caso{"COPIA=0\n", "Conversão no próprio banco de dados (COPIA=0).", false}}) {
        SCOPED_TRACE(c.diz);
        auto h = caso(c.anterior ? "troca_modo_copia" : "troca_modo_local");
        std::ofstream(h->dir + "ToRv.ini", std::ios::app) << c.ini;
        struct stat st0 {};
        ASSERT_EQ(::stat(h->dbPath.c_str(), &st0), 0);
        const auto s = testdb::roda("--console --fluxo 1 --dir " + h->dir);
        EXPECT_NE(s.status, 1) << s.err;
        EXPECT_TRUE(contem(s.out, c.diz)) << s.out;
        const std::string log = le(h->dir + "ToRv.log");
        EXPECT_TRUE(contem(log, c.diz.substr(0, c.diz.size() - 1))) << log;
        // What the plant paid: the time production was out of use, only when it was.
        const std::regex fora(R"(Fora de uso por \d+\.\d s, da retirada de uso até aqui\.)");
        EXPECT_EQ(std::regex_search(log, fora), c.anterior) << log;
        EXPECT_EQ(std::regex_search(s.out, std::regex(R"(Resumo: .*, fora de uso \d+\.\d s; registro: )")), c.anterior)
            << s.out;
        EXPECT_EQ(estadoDe(h->dbPath), depois());
        const auto anteriores = aoLado(h->dbPath, ".anterior");
        ASSERT_EQ(anteriores.size(), c.anterior ? 1u : 0u);
        if (!c.anterior) continue;
        EXPECT_TRUE(
            contem(log, "Banco de dados convertido em uso: " + h->dbPath + "; o anterior ficou em " + anteriores[0]))
            << log;
        EXPECT_TRUE(contem(anteriores[0], ".v20.")) << anteriores[0];
        EXPECT_TRUE(desligado(anteriores[0]));
        struct stat st1 {
        }, st2{};
        ASSERT_EQ(::stat(h->dbPath.c_str(), &st1), 0);
        ASSERT_EQ(::stat(anteriores[0].c_str(), &st2), 0);
        EXPECT_EQ(st1.st_uid, st0.st_uid);
        EXPECT_EQ(st1.st_gid, st0.st_gid);
        EXPECT_EQ(st1.st_mode, st0.st_mode);
        EXPECT_EQ(st2.st_ino, st0.st_ino);  // the very file production was
    }
}

// --restaurar after a finished run gives back the version-20 database: from
// the previous file, or from the newest backup when that file is gone. It
// needs --forcar while others are attached, and keeps the file it replaces.
TEST(RunOnACopy, RestaurarGivesBackTheVersion20Database) {
    struct Caso {
        std::string nome;
        bool semAnterior;  // only a backup to restore from
    };
    for (const Caso& c : {Caso{"troca_desfaz", false}, Caso{"troca_desfaz_fbk", true}}) {
        SCOPED_TRACE(c.nome);
        auto h = caso(c.nome);
        if (c.semAnterior) {
            fb::backup(testdb::serverParams(h->dbPath), h->dbPath + ".v20.20000101-000000.fbk");
        }
        ASSERT_NE(testdb::roda("--console --fluxo 1 --dir " + h->dir).status, 1);
        ASSERT_EQ(estadoDe(h->dbPath), depois());
        if (c.semAnterior)
            for (const auto& a : aoLado(h->dbPath, ".anterior")) fs::remove(a);

        {
            auto outro = fb::Attachment::open(testdb::serverParams(h->dbPath));
            const auto recusa = testdb::roda("--console --restaurar --dir " + h->dir);
            EXPECT_EQ(recusa.status, 1);
            EXPECT_TRUE(contem(recusa.err, "Há outras conexões ao banco de dados")) << recusa.err;
            EXPECT_EQ(outro.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "45");
        }
        const auto s = testdb::roda("--console --restaurar --forcar --dir " + h->dir);
        EXPECT_EQ(s.status, 0) << s.out << s.err;
        EXPECT_TRUE(contem(s.out, "Banco de dados restaurado de ")) << s.out;
        {
            const Estado e = estadoDe(h->dbPath);
            EXPECT_EQ(e.valores, antes().valores);
            // A restore writes 0 where an index's type and state were left
            // null (the same meaning: ascending, active).
            if (c.semAnterior) EXPECT_EQ(nulosComoZero(e.catalogo), nulosComoZero(antes().catalogo));
            else EXPECT_EQ(e.catalogo, antes().catalogo);
        }
        const auto desfeitos = aoLado(h->dbPath, ".desfeito");
        ASSERT_EQ(desfeitos.size(), 1u);
        EXPECT_TRUE(desligado(desfeitos[0]));
        fb::religaBanco(testdb::serverParams(desfeitos[0]));
        EXPECT_EQ(estadoDe(desfeitos[0]), depois());
        EXPECT_TRUE(aoLado(h->dbPath, ".cvtorv-restaurando").empty());
        if (!c.semAnterior) continue;
        // The backup put back is marked so: a second undo does not put it back again.
        EXPECT_TRUE(aoLado(h->dbPath, ".fbk").empty());
        EXPECT_EQ(aoLado(h->dbPath, ".fbk.restaurada").size(), 1u);
        const auto outra = testdb::roda("--console --restaurar --forcar --dir " + h->dir);
        EXPECT_EQ(outra.status, 1) << outra.out << outra.err;
        EXPECT_TRUE(contem(outra.err, "Não há versão anterior")) << outra.err;
        EXPECT_EQ(estadoDe(h->dbPath).valores, antes().valores);
    }
}

// What a run cut off left, made as it leaves it: --estado tells what the next
// run completes, the next run completes it and says what it found, and an
// undo cut off after its exchange is completed by the next --restaurar, which
// ends well.
TEST(RunOnACopy, WhatACutOffRunLeftIsToldAndCompleted) {
    auto h = caso("troca_pendente");
    ASSERT_NE(testdb::roda("--console --fluxo 1 --dir " + h->dir).status, 1);
    auto anteriores = aoLado(h->dbPath, ".anterior");
    ASSERT_EQ(anteriores.size(), 1u);
    const std::string anterior = anteriores[0], copia = h->dbPath + ".cvtorv-copia";

    // Cut off right after the exchange: the previous file under its working
    // name, the security database's change not made yet.
    fb::Attachment::open(testdb::serverParams(h->dir + "QXPLENUC.FDB"))
        .execute("UPDATE UCTABRIGHTS SET UCMODULE = 'Cadastro' WHERE UCCOMPNAME = 'mnuClientes'");
    fs::rename(anterior, copia);
    {
        engine::troca::Trava t(h->dbPath);
        t.grava({"conversao", copia, anterior, engine::troca::inode(h->dbPath), true, 20, 4242, {}});
    }
    const auto estado = testdb::roda("--console --estado --dir " + h->dir);
    EXPECT_EQ(estado.status, 0) << estado.err;
    EXPECT_TRUE(contem(estado.out, "Pendente: uma conversão interrompida (processo 4242)")) << estado.out;
    EXPECT_TRUE(contem(estado.out, "ainda se chama " + copia + " (passa a " + anterior + ")")) << estado.out;
    EXPECT_TRUE(contem(estado.out, "QXPLENUC.FDB (passo 28)")) << estado.out;
    EXPECT_TRUE(contem(estado.out, "A próxima execução os completa.")) << estado.out;
    const auto segue = testdb::roda("--console --fluxo 1 --dir " + h->dir);
    EXPECT_NE(segue.status, 1) << segue.err;
    EXPECT_TRUE(contem(segue.out, "a troca já tinha sido feita; o banco de dados é o convertido")) << segue.out;
    EXPECT_TRUE(fs::exists(anterior));
    EXPECT_FALSE(fs::exists(copia));
    EXPECT_EQ(modulo(h->dir), "QX Chão de Fábrica");
    EXPECT_FALSE(contem(testdb::roda("--console --estado --dir " + h->dir).out, "Pendente"));

    // An undo cut off right after its exchange: production is the previous
    // file, still shut, and the replaced one still has the previous file's name.
    fb::desligaBanco(testdb::serverParams(h->dbPath));
    engine::troca::troca(anterior, h->dbPath);
    const std::string desfeito = engine::troca::nomeDesfeito(h->dbPath, "20000101-000000");
    {
        engine::troca::Trava t(h->dbPath);
        t.grava({"restauracao", anterior, desfeito, engine::troca::inode(h->dbPath), false, 0, 4243, {}});
    }
    const auto desfaz = testdb::roda("--console --restaurar --forcar --dir " + h->dir);
    EXPECT_EQ(desfaz.status, 0) << desfaz.out << desfaz.err;
    EXPECT_TRUE(contem(desfaz.out, "a troca já tinha sido feita; o banco de dados é o restaurado")) << desfaz.out;
    EXPECT_FALSE(contem(desfaz.err, "Não há versão anterior")) << desfaz.err;
    EXPECT_EQ(estadoDe(h->dbPath).valores, antes().valores);
    EXPECT_TRUE(fs::exists(desfeito));
    EXPECT_FALSE(fs::exists(h->dbPath + ".cvtorv-troca"));
}

// A run cut off before it took production out of use changed nothing there:
// the next run says so, not that production came back into use.
TEST(RunOnACopy, RunCutOffBeforeTheShutdownIsNotSaidToHaveShutProduction) {
    auto h = caso("troca_antes_de_desligar");
    const std::string copia = h->dbPath + ".cvtorv-copia";
    std::ofstream(copia) << "cópia começada";
    {
        engine::troca::Trava t(h->dbPath);
        t.grava({"conversao",
                 copia,
                 engine::troca::nomeAnterior(h->dbPath, 20, "20000101-000000"),
                 0,
                 false,
                 20,
                 4244,
                 {}});
    }
    const auto s = testdb::roda("--console --fluxo 1 --dir " + h->dir);
    EXPECT_NE(s.status, 1) << s.err;
    EXPECT_TRUE(contem(s.out, "Uma execução interrompida não chegou a mudar o banco de dados " + h->dbPath)) << s.out;
    EXPECT_FALSE(contem(s.out, "a meio da troca")) << s.out;
    EXPECT_FALSE(contem(s.out, "voltou ao uso como estava")) << s.out;
    EXPECT_EQ(estadoDe(h->dbPath), depois());
}

}  // namespace
