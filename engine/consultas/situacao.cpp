// What the main window says about its folder.
#include "engine/consultas/situacao.h"

#include <exception>

#include "engine/consultas/estado.h"
#include "engine/execucao/entradas.h"
#include "engine/modos/conversao_copia.h"
#include "engine/modos/restauracao.h"
#include "engine/verificacoes/existencia.h"

namespace engine {

namespace {

// Reading asks nothing and shows nothing.
class SemTela : public RunUi {
public:
    void status(const std::string&) override {}
    void progressMax(double) override {}
    void progressPos(double) override {}
    void echo(const std::string&) override {}
    int echoLineCount() const override { return 0; }
    void processEvents() override {}
    bool mensagem(const std::string&, const std::string&, int) override { return false; }
    int escolheFluxo() override { return 0; }
    void escondeAlertas() override {}
    void mostraAlertas(const std::vector<std::string>&) override {}
    bool confirma(Pergunta, const std::string&) override { return false; }
    void avisoRegistro(const std::string&) override {}
    void registroFora(const std::string&) override {}
};

}  // namespace

Situacao leSituacao(const std::string& dirExe) {
    Situacao s;
    s.pasta = dirExe;
    SemTela ui;
    DataModule1 dm(dirExe);
    try {
        s.banco = leConfiguracao(ui, dm);
    } catch (const std::exception& e) {
        s.erro = e.what();
        return s;
    }
    s.servidor = dm.credenciais.servidor;
    s.restauravel = aRestaurar(s.banco);
    try {
        // A database a cut-off run left shut refuses every attachment: the
        // state says so without asking whether the file is there.
        const bool fora = !foraDeUsoPorExecucaoInterrompida(s.banco).empty();
        s.existe = fora || bancoExiste(dm.params(s.banco));
        if (!s.existe) return s;
        const Estado e = leEstado(dm, s.banco);
        s.foraDeUso = e.foraDeUso;
        if (e.foraDeUso.empty()) s.versao = e.versao;
    } catch (const std::exception& e) {
        s.erro = e.what();
    }
    return s;
}

}  // namespace engine
