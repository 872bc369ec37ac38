// The main window: the button "Executar", the run's status, progress and
// executed statements, and the panel with the alerts of the last run.
#pragma once

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/condutor/conversao.h"
#include "engine/execucao/conexoes.h"
#include "engine/execucao/run_ui.h"

class QCloseEvent;
class QFrame;
class QKeyEvent;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace ui {

class TfrmFluxos;
class TSituacao;

// The flow chosen in the flow dialog: 0 none, 1..3 the pre-registered set.
extern int vgb_FluxoEscolhido;

// A label that reports a click, as the alert label needs.
class TLabelClicavel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

class TForm1 : public QWidget, public engine::RunUi {
    Q_OBJECT
public:
    // `dirExe`: the executable's directory with its trailing separator.
    explicit TForm1(const std::string& dirExe, QWidget* parent = nullptr);
    ~TForm1() override;

    // Controls, named as the form designer named them.
    QTabWidget* page1 = nullptr;
    QWidget* pgPrincipal = nullptr;
    QProgressBar* pbItem1 = nullptr;
    QPushButton* btnExec = nullptr;
    QPushButton* btnRestaurar = nullptr;  // puts the version before the last upgrade back
    QPushButton* btnVerificar = nullptr;  // the database against its version's schema, read only
    QLabel* lblMenssagens = nullptr;
    QLabel* lblAndamento = nullptr;    // how far a long statement has come
    TSituacao* lblSituacao = nullptr;  // the folder, its database and the stored version
    QFrame* tbExcecoes = nullptr;
    QPlainTextEdit* cxmExce = nullptr;
    QPushButton* btnFecharExce = nullptr;
    TLabelClicavel* lbl1Exce = nullptr;
    QWidget* pgSQLEXECUTION = nullptr;
    QPlainTextEdit* cxm1 = nullptr;

    // The connections, the run and the flow dialog (kept for the whole process).
    engine::DataModule1 DataModule1;
    engine::Conversao conv;
    TfrmFluxos* frmFluxos = nullptr;

    // Start-up: the folder from --dir (remembered), the executable's or the
    // remembered one; none holds ToRv.ini: the user is asked for it.
    void comecaEm(const std::optional<std::string>& dir, const std::string& dirExe);
    // The host application's folder for the runs to come; `lembrar`: kept for the next start.
    void definePasta(const std::string& dir, bool lembrar);
    // Asks for the folder with a folder chooser; false when none was chosen.
    bool pedePasta();

    void exibeExcecoes(bool exibe);
    void lbl1ExceClick();
    void btnFecharExceClick();
    // One press of "Executar". An error that ends the run is shown in an error box.
    void btnExecClick();
    bool emExecucao() const { return emExecucao_; }
    // Asks, then puts back the version before the last upgrade (see engine/restauracao.h).
    void btnRestaurarClick();
    // The database against the schema of its stored version, changing
    // nothing: the outcome in the status, the differences in a message.
    void btnVerificarClick();
    void mostraErro(const QString& erro);  // an error box, as the tool's own boxes

    // engine::RunUi
    void status(const std::string& texto) override;
    void progressMax(double max) override;
    void progressPos(double pos) override;
    void echo(const std::string& texto) override;
    int echoLineCount() const override;
    void processEvents() override;
    bool mensagem(const std::string& titulo, const std::string& texto, int tipo) override;
    int escolheFluxo() override;
    void escondeAlertas() override;
    void mostraAlertas(const std::vector<std::string>& linhas) override;
    void avisoRegistro(const std::string& texto) override;
    bool confirma(engine::Pergunta p, const std::string& texto) override;
    void andamentoPasso(const engine::AndamentoPasso& a) override;
    void passoAplicado(int passo, int feitos, int total, double segundos) override;
    void aguardaBloqueio(bool aguardando) override;

    // How long the window shows where an interrupted run stopped before the
    // process ends (closing it ends the process at once).
    static constexpr int kMostraInterrupcaoMs = 3000;
    bool interrompida() const { return interrompida_; }
    void registroFora(const std::string& caminho) override;

    static constexpr int kEsquerdaEscondida = 600;  // beyond the right edge of the page
    static constexpr int kTopoExcecoes = 11;
    static constexpr int kEscalaProgresso = 1000;  // the bar counts in thousandths

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void criaControles();
    void FormCreate();
    bool FormKeyDown(int key);  // true when the key was handled

    // A request to end the process (a signal): mid-run the open question is
    // closed so that the run can stop; otherwise the window quits.
    void aoSinal();

    void mostraElidido(QLabel* l, const QString& texto, int largura);
    // "Restaurar anterior" only when there is a file to put back and no run.
    void habilitaRestaurar();
    // A request to end arrived during a run: the status says where it
    // stopped for a moment, then the process ends with 1.
    void encerraInterrompida(const char* porque);
    // Work beside the runs (an undo, a schema check), one thing at a time:
    // the buttons are off while `f` runs. A request to end meanwhile ends
    // the process (false; `interrompida` is shown, `porque` logged);
    // otherwise true, with an error's text in `erro`.
    bool avulsa(const std::function<void()>& f, const char* interrompida, const char* porque, QString& erro);
    // The bar is busy while a statement waits for a lock or runs long
    // without a row count; otherwise it shows `pos`.
    void atualizaBarra();
    void mostraPosicao(double pos);

    bool emExecucao_ = false;
    bool interrompida_ = false;
    double pbMax_ = 100, pbPos_ = 0;
    bool aguardando_ = false, semContagem_ = false;
};

}  // namespace ui
