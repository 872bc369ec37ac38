// The on-disk structure read from a file's header page, and the engines
// that read it: a file of another major (here the structure's field of a
// copy set to the next major) is refused by this client's engine, embedded
// and through the server, with the structure found in the error.
#include <gtest/gtest.h>
#include <ibase.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "db/formato.h"
#include "db/servicos.h"
#include "tests/support/testdb.h"

namespace fs = std::filesystem;

namespace {

// A copy of `de` whose header names structure `major` instead (its pages
// stay as they are: no engine should read past the header).
std::string comOds(const std::string& de, const std::string& nome, int major) {
    const std::string para = testdb::copiaDe(de, nome);
    std::fstream f(para, std::ios::in | std::ios::out | std::ios::binary);
    const unsigned v = 0x8000u | static_cast<unsigned>(major);
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.seekp(18);
    f.write(b, 2);
    return para;
}

TEST(Formato, HeaderOfADatabaseOfThisEngineNamesItsStructure) {
    const int padrao = fb::odsDoMotorPadrao();
    ASSERT_GE(padrao, 12) << "no engine of this client loads";
    EXPECT_TRUE(fb::motorCarrega(fb::motorDoOds(padrao)));
    EXPECT_FALSE(fb::motorCarrega("Engine99"));
    const auto ods = fb::leOds(testdb::baselineTemplate());
    ASSERT_TRUE(ods);
    EXPECT_EQ(ods->major, padrao);
    // What this engine creates is what it reads back from the engine itself.
    fb::Attachment a = fb::Attachment::open(testdb::serverParams(testdb::freshBaselineCopy("formato")));
    const auto r = a.query("SELECT MON$ODS_MAJOR AS MA, MON$ODS_MINOR AS MI FROM MON$DATABASE");
    EXPECT_EQ(r.first("MA"), std::to_string(ods->major));
    EXPECT_EQ(r.first("MI"), std::to_string(ods->minor));
    EXPECT_EQ(fb::descreveFormato({12, 0}), "Firebird 3 (ODS 12.0)");
    EXPECT_EQ(fb::descreveFormato({13, 0}), "Firebird 4 (ODS 13.0)");
    EXPECT_EQ(fb::pacoteDoMotor(12), "firebird3.0-server-core");
}

TEST(Formato, FilesThatAreNoDatabase) {
    const std::string dir = testdb::scratchDir();
    struct Caso {
        const char* nome;
        std::string conteudo;
    };
    const Caso casos[] = {
        {"vazio", ""},
        {"texto", std::string(8192, 'x')},
        {"curto", std::string("\x01\x00\x00\x00", 4)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const std::string f = dir + "/formato-" + c.nome + ".fdb";
        std::ofstream(f, std::ios::binary) << c.conteudo;
        EXPECT_FALSE(fb::leOds(f));
    }
    EXPECT_FALSE(fb::leOds(dir));  // a folder
    EXPECT_THROW(fb::leOds(dir + "/formato-nenhum.fdb"), std::system_error);
    // A link is never followed.
    const std::string link = dir + "/formato-link.fdb";
    std::error_code ec;
    fs::remove(link, ec);
    fs::create_symlink(testdb::baselineTemplate(), link);
    EXPECT_THROW(fb::leOds(link), std::system_error);
}

// The engine refuses a structure of another major before reading anything
// else, embedded and through the server, and the error says both structures.
TEST(Formato, AnotherMajorsFileIsRefusedWithBothStructures) {
    const int padrao = fb::odsDoMotorPadrao();
    ASSERT_GE(padrao, 12);
    const int outro = padrao + 1;
    const std::string arq = comOds(testdb::baselineTemplate(), "formato-outro", outro);
    const auto ods = fb::leOds(arq);
    ASSERT_TRUE(ods);
    EXPECT_EQ(ods->major, outro);
    struct Caso {
        const char* nome;
        bool servidor;
    };
    for (const Caso c : {Caso{"embutido", false}, Caso{"servidor", true}}) {
        SCOPED_TRACE(c.nome);
        fb::Params p = testdb::serverParams(arq);
        if (!c.servidor) p.host.clear();
        try {
            fb::Attachment::open(p);
            ADD_FAILURE() << "a file of structure " << outro << " was opened";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.has(isc_wrong_ods)) << e.what();
            const auto r = fb::odsRecusado(e);
            ASSERT_TRUE(r) << e.what();
            EXPECT_EQ(r->encontrado.major, outro);
            EXPECT_EQ(r->suportado.major, padrao);
        }
    }
    // Named explicitly, this engine still refuses it; an engine this client
    // does not have is refused by the client.
    fb::Params p = testdb::serverParams(arq);
    p.host.clear();
    p.provedor = fb::motorDoOds(padrao);
    EXPECT_THROW(fb::Attachment::open(p), fb::Error);
    if (!fb::motorCarrega(fb::motorDoOds(outro))) {
        p.provedor = fb::motorDoOds(outro);
        EXPECT_THROW(fb::Attachment::open(p), fb::Error);
    }
}

// An attachment and a service reach their file through the engine they name.
TEST(Formato, AttachmentAndServiceThroughTheNamedEngine) {
    const std::string arq = testdb::freshBaselineCopy("formato-motor");
    fb::Params p = testdb::serverParams(arq);
    p.host.clear();
    p.provedor = fb::motorDoOds(fb::odsDoMotorPadrao());
    EXPECT_EQ(fb::Attachment::open(p).query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), "0");
    const std::string fbk = testdb::scratchDir() + "/formato-motor.fbk";
    std::error_code ec;
    fs::remove(fbk, ec);
    fb::backup(p, fbk);
    EXPECT_GT(fs::file_size(fbk), 0u);
}

}  // namespace
