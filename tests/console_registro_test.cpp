// What a console run leaves behind and says: the run log ToRv.log, the
// progress lines and summary, --estado and --version. Run as a process.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "steps/catalogue.h"
#include "tests/support/harness.h"
#include "tests/support/paginas.h"
#include "tests/support/processo.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

using testdb::Saida;

// stdout is a pipe, not a terminal
Saida roda(const std::string& args, const std::string& programa = CVTORV_EXE) {
    return testdb::rodaComando(programa + " " + args);
}

std::string le(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

int conta(const std::string& texto, const std::string& parte) {
    int n = 0;
    for (size_t p = 0; (p = texto.find(parte, p)) != std::string::npos; p += parte.size()) ++n;
    return n;
}

std::string versao(const testdb::Harness& h) {
    return h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV").value_or("<null>");
}

// Where two copies of a database file differ in anything but the counters
// every attachment moves: the header's page generation, oldest/next
// transaction, attachment id and oldest snapshot, and the commit marks of the
// reading transactions on the transaction inventory pages. Empty when the
// content (data, metadata, generators, indexes) is untouched.
// Control characters other than the line feed.
bool temControle(const std::string& t) {
    for (unsigned char c : t)
        if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    return false;
}

TEST(ConsoleRegistro, RunWithAlertsIsLoggedAndShownStepByStepAndASecondRunAppends) {
    testdb::Harness h("rlog", false);
    h.writeIni(testdb::pequeno("rlogdb", 17));  // step 18 asks for the flow
    const std::string log = h.dir + "ToRv.log";
    const int total = steps::kUltimaVersao - 17;

    const auto s = roda("--console --dir " + h.dir + " --fluxo 2");
    ASSERT_EQ(s.status, 3) << s.out << s.err;
    ASSERT_EQ(versao(h), std::to_string(steps::kUltimaVersao));

    // progress: one line per applied step, numbered out of the total, in order
    const std::regex linha(R"(\[(\d+)/(\d+)\] passo (\d+) aplicado em \d+\.\d s; decorrido \d+\.\d s)");
    std::vector<int> passos;
    std::istringstream in(s.out);
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (!std::regex_match(l, m, linha)) continue;
        EXPECT_EQ(std::stoi(m[1]), static_cast<int>(passos.size()) + 1) << l;
        EXPECT_EQ(std::stoi(m[2]), total) << l;
        passos.push_back(std::stoi(m[3]));
    }
    std::vector<int> esperados;
    for (int n = 18; n <= steps::kUltimaVersao; ++n) esperados.push_back(n);
    EXPECT_EQ(passos, esperados) << s.out;
    EXPECT_FALSE(temControle(s.out)) << "stdout is a pipe";
    EXPECT_NE(s.out.find("Convertendo BD!"), std::string::npos) << "status texts stay";

    // the alerts the console printed, as the panel holds them
    std::vector<std::string> alertas;
    {
        std::istringstream a(s.out.substr(s.out.find("Ver. Atualizada: ")));
        std::string l;
        while (std::getline(a, l) && l.rfind("Resumo: ", 0) != 0) alertas.push_back(l);
    }
    const int nAlertas = conta(s.out, "Ver. Atualizada: ");
    ASSERT_GT(nAlertas, 0);
    const std::regex resumo("Resumo: " + std::to_string(total) + " passos aplicados, " + std::to_string(nAlertas) +
                            " alertas, \\d+\\.\\d s(, fora de uso \\d+\\.\\d s)?; registro: " + log + "\n$");
    EXPECT_TRUE(std::regex_search(s.out, resumo)) << s.out.substr(s.out.size() - 300);

    const std::string primeiro = le(log);
    EXPECT_EQ(conta(primeiro, "=== início da execução"), 1);
    EXPECT_NE(primeiro.find("banco: " + h.dbPath + "; servidor: localhost; usuário: SYSDBA"), std::string::npos);
    EXPECT_NE(primeiro.find("versão antes: 17; passos a aplicar: " + std::to_string(total)), std::string::npos);
    EXPECT_NE(primeiro.find("versão depois: " + std::to_string(steps::kUltimaVersao)), std::string::npos);
    EXPECT_NE(primeiro.find("fluxo pré-cadastrado escolhido: 2"), std::string::npos);
    for (int n : esperados)
        EXPECT_TRUE(
            std::regex_search(primeiro, std::regex("passo " + std::to_string(n) + " aplicado em \\d+\\.\\d\\d s")))
            << n;
    EXPECT_EQ(conta(primeiro, "alerta:\n"), nAlertas);
    for (const auto& l : alertas) EXPECT_NE(primeiro.find("    " + l), std::string::npos) << l;
    EXPECT_NE(primeiro.find("fim: concluído com alertas; passos aplicados: " + std::to_string(total) +
                            "; alertas: " + std::to_string(nAlertas)),
              std::string::npos);
    const std::string senha = testdb::serverParams("").password;
    EXPECT_EQ(primeiro.find(senha), std::string::npos);
    EXPECT_EQ(s.out.find(senha), std::string::npos);

    // a second run (nothing left to do) appends its own record
    const auto s2 = roda("--console --dir " + h.dir);
    EXPECT_EQ(s2.status, 0) << s2.err;
    EXPECT_NE(s2.out.find("Resumo: 0 passos aplicados, 0 alertas, "), std::string::npos) << s2.out;
    const std::string segundo = le(log);
    ASSERT_EQ(segundo.compare(0, primeiro.size(), primeiro), 0);
    const std::string novo = segundo.substr(primeiro.size());
    EXPECT_NE(novo.find("versão antes: 45; passos a aplicar: 0"), std::string::npos) << novo;
    EXPECT_NE(novo.find("fim: concluído; passos aplicados: 0; alertas: 0"), std::string::npos) << novo;
    EXPECT_EQ(novo.find("passo "), std::string::npos) << novo;
}

TEST(ConsoleRegistro, StoppedRunLogsTheErrorAndALogInTheWayNeverStopsARun) {
    // stopped: the security database is missing
    testdb::Harness h("rerro", false);
    h.writeIni(testdb::pequeno("rerrodb", 40));
    fs::remove(h.dir + "QXPLENUC.FDB");
    const auto s = roda("--console --dir " + h.dir);
    EXPECT_EQ(s.status, 1);
    const std::string log = le(h.dir + "ToRv.log");
    const size_t fim = log.find("fim: interrompido pelo erro; passos aplicados: 0\n    ");
    ASSERT_NE(fim, std::string::npos) << log;
    EXPECT_NE(log.find("QXPLENUC.FDB", fim), std::string::npos) << log;
    EXPECT_NE(s.out.find("Resumo: 0 passos aplicados, 0 alertas"), std::string::npos) << s.out;

    // a folder where the log should be: said once, and the run goes on
    testdb::Harness b("rbloq", false);
    b.writeIni(testdb::pequeno("rbloqdb", 44));
    fs::create_directory(b.dir + "ToRv.log");
    const auto t = roda("--console --dir " + b.dir + " --fluxo 0");
    EXPECT_EQ(t.status, 3) << t.err;
    EXPECT_EQ(conta(t.err, "não foi possível gravar o registro"), 1) << t.err;
    EXPECT_NE(t.out.find("(não gravado)"), std::string::npos) << t.out;
    EXPECT_EQ(versao(b), std::to_string(steps::kUltimaVersao));
}

TEST(ConsoleRegistro, ALogPastItsBoundMovesAsideAtTheNextRun) {
    testdb::Harness h("rrot", false);
    h.writeIni(testdb::pequeno("rrotdb", 45));
    const std::string log = h.dir + "ToRv.log";
    struct Caso {
        std::uintmax_t tamanho;
        bool gira;
    };
    for (const Caso c : {Caso{1000, false}, Caso{4u * 1024 * 1024 + 1, true}}) {
        fs::remove(log);
        fs::remove(log + ".1");
        std::string antigo(c.tamanho, 'x');
        antigo.back() = '\n';
        std::ofstream(log, std::ios::binary) << antigo;
        ASSERT_EQ(roda("--console --dir " + h.dir).status, 0);
        const std::string agora = le(log);
        if (c.gira) {
            EXPECT_EQ(le(log + ".1"), antigo);
            EXPECT_EQ(agora.rfind("x", 0), std::string::npos);
            EXPECT_LT(agora.size(), 4096u);
        } else {
            EXPECT_FALSE(fs::exists(log + ".1"));
            EXPECT_EQ(agora.compare(0, antigo.size(), antigo), 0);
        }
        EXPECT_NE(agora.find("fim: concluído; passos aplicados: 0"), std::string::npos) << c.tamanho;
    }
}

TEST(ConsoleRegistro, EstadoListsWhatARunWouldDoAndChangesNothing) {
    testdb::Harness h("restado", false);
    h.writeIni(testdb::pequeno("restadodb", 30));
    // another client attached to the database, as the host application would be
    testdb::assenta(h.dbPath);
    fb::Attachment outro = h.attach();
    const auto antes = testdb::fotografa(h.dbPath);

    const auto s = roda("--console --estado --dir " + h.dir);
    ASSERT_EQ(s.status, 0) << s.err;
    std::string passos;
    for (int n = 31; n <= steps::kUltimaVersao; ++n) passos += " " + std::to_string(n);
    EXPECT_NE(s.out.find("Banco de dados: " + h.dbPath + "\n"), std::string::npos) << s.out;
    EXPECT_TRUE(std::regex_search(s.out, std::regex("Servidor: localhost, Firebird 3\\.\\d+\\.\\d+\n"))) << s.out;
    EXPECT_NE(s.out.find("Versão gravada: 30 "), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Passos a aplicar (15):" + passos + "\n"), std::string::npos) << s.out;
    EXPECT_NE(s.out.find("Outras conexões: 1\n  usuário SYSDBA, de "), std::string::npos) << s.out;
    EXPECT_EQ(s.out.find("Convertendo"), std::string::npos);
    outro.close();
    const auto depois = testdb::fotografa(h.dbPath);
    EXPECT_EQ(testdb::paginasAlteradas(antes, depois), std::vector<long>{});
    EXPECT_EQ(versao(h), "30");
    // the comparison does see a change of content
    h.attach().execute("UPDATE OP_PARAM SET COD_PARAM = 2");
    EXPECT_NE(testdb::paginasAlteradas(depois, testdb::fotografa(h.dbPath)), std::vector<long>{});
    EXPECT_FALSE(fs::exists(h.dir + "ToRv.log")) << "--estado is not a run";

    // a database that does not exist: 1, and nothing is created
    h.writeIni(h.dir + "falta.fdb");
    const auto f = roda("--console --estado --dir " + h.dir);
    EXPECT_EQ(f.status, 1);
    EXPECT_FALSE(f.err.empty());
    EXPECT_FALSE(fs::exists(h.dir + "falta.fdb"));
}

TEST(ConsoleRegistro, OnATerminalTheStepCounterStandsOut) {
    testdb::Harness h("rtty", false);
    h.writeIni(testdb::pequeno("rttydb", 44));
    // script(1) gives the program a pseudo-terminal as its standard output
    const auto s =
        roda("-qec '" + std::string(CVTORV_EXE) + " --console --dir " + h.dir + " --fluxo 0' /dev/null", "script");
    ASSERT_EQ(s.status, 3) << s.out << s.err;
    EXPECT_NE(s.out.find("\033[1m[1/1]\033[0m passo 45 aplicado em "), std::string::npos) << s.out;
}

TEST(ConsoleRegistro, VersionNamesTheProgramAndTheSchemaItBringsDatabasesTo) {
    const auto s = roda("--version");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.out, std::string("cvtorv ") + CVTORV_VERSAO +
                         "\nversão do banco de dados: " + std::to_string(steps::kUltimaVersao) + "\n");
}

}  // namespace
