// Building each version's schema on an empty database in a private folder.
#include "engine/conferencia/construcao.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "baseline/criacao.h"
#include "engine/ajustes/conexoes.h"
#include "engine/conferencia/geradores.h"
#include "engine/execucao/entradas.h"

namespace fs = std::filesystem;

namespace engine::conferencia {

namespace {

// A folder of this process alone (mode 0700), removed with what it holds.
class PastaPrivada {
public:
    // Asks for the system temp folder and falls back to /tmp when that lookup fails. mkdtemp swaps
    // the XXXXXX for a unique suffix and creates the folder, or the constructor throws with errno,
    // so every object owns a folder that exists.
    PastaPrivada() {
        std::error_code ec;
        std::string modelo = (fs::temp_directory_path(ec) / "cvtorv-esquema-XXXXXX").string();
        if (ec) modelo = "/tmp/cvtorv-esquema-XXXXXX";
        // mkdtemp writes the suffix into the buffer itself, so the template is a mutable
        // std::string whose data() is passed.
        if (!::mkdtemp(modelo.data()))
            throw std::system_error(errno, std::generic_category(), "Não foi possível criar " + modelo);
        // The trailing slash lets callers append a file name directly, as constroi does with
        // "referencia.fdb".
        caminho_ = modelo + "/";
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~PastaPrivada() {
        std::error_code ec;
        fs::remove_all(caminho_, ec);
    }
    // Copying is refused because each copy's destructor would remove the same folder.
    PastaPrivada(const PastaPrivada&) = delete;
    PastaPrivada& operator=(const PastaPrivada&) = delete;
    const std::string& caminho() const { return caminho_; }

private:
    std::string caminho_;
};

// Shows nothing and answers every question as an undisturbed run would:
// no pre-registered flow, go on.
class Silenciosa : public RunUi {
public:
    void status(const std::string&) override {}
    bool mensagem(const std::string&, const std::string&, int) override { return true; }
    int escolheFluxo() override { return 0; }
    void escondeAlertas() override {}
    void mostraAlertas(const std::vector<std::string>&) override {}
    bool confirma(Pergunta, const std::string&) override { return true; }
    void avisoRegistro(const std::string&) override {}
    void registroFora(const std::string&) override {}
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string&) override { ++linhas_; }
    int echoLineCount() const override { return linhas_; }
    void processEvents() override {}

private:
    int linhas_ = 0;
};

}  // namespace

// One build serves every requested version. Steps run from 1 to the highest version, and the
// schema is read after each step whose number was asked for, or before any step when 0 is asked
// for. For {3, 10}, steps 1..10 run and schemas are read after steps 3 and 10. An empty list
// returns before any folder is made, and a repeated version only rewrites the same map entry.
std::map<int, Esquema> constroi(const std::vector<int>& versoes) {
    std::map<int, Esquema> out;
    if (versoes.empty()) return out;
    const int ate = *std::max_element(versoes.begin(), versoes.end());
    const auto quer = [&](int v) { return std::find(versoes.begin(), versoes.end(), v) != versoes.end(); };

    PastaPrivada pasta;
    DataModule1 dm(pasta.caminho());
    dm.credenciais.servidor.clear();  // the embedded engine
    const std::string banco = pasta.caminho() + "referencia.fdb";
    Silenciosa ui;
    baseline::criaBanco(dm.params(banco), ui);
    // The database lives only as long as the folder, so synchronous writes are switched off.
    fb::Attachment::setForcedWrites(dm.params(banco), false);

    dm.databasePrincipal = banco;
    try {
        dm.abrePrincipal();
        // Each version with the generators its own rows leave behind their keys.
        const auto leVersao = [&](int n) {
            Esquema e = le(dm.conPrincipal);
            marcaAtrasosDaVersao(dm.conPrincipal, e);
            out[n] = std::move(e);
        };
        if (quer(0)) leVersao(0);
        aplicaPassosNoArquivo(ui, dm, banco, ate, [&](int n) {
            if (quer(n)) leVersao(n);
        });
    } catch (...) {
        dm.fechaPrincipal();
        throw;
    }
    dm.fechaPrincipal();
    return out;
}

}  // namespace engine::conferencia
