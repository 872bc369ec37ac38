// The main window's account of its folder (the folder, the database and its
// stored version, read on a thread and refreshed after a run and when the
// folder changes), "Restaurar anterior" only when there is a file to put back
// and no run, its question starting on "Não", the busy bar of a lock wait and
// a question closed by a signal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/execucao/interrupcao.h"
#include "support/harness.h"
#include "support/testdb.h"
#include "tests/support/janela.h"
#include "tests/support/qt_env.h"
#include "ui/fluxos.h"
#include "ui/principal.h"
#include "ui/situacao.h"
#include "ui/umessage.h"

namespace fs = std::filesystem;

namespace {

using qtteste::AoAbrirModal;

[[maybe_unused]] ::testing::Environment* const ambienteQt = qtteste::registraAmbienteQt("ui_situacao_test");

std::string le(const std::string& f) {
    std::ifstream i(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(i), {}};
}

void copia(const std::string& de, const std::string& para) {
    fs::copy_file(de, para, fs::copy_options::overwrite_existing);
    fs::permissions(para,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read | fs::perms::others_write);
}

// The label's whole text (a long path is elided on screen, whole in the tooltip).
QString situacao(ui::TForm1& f) {
    f.lblSituacao->esperaLeitura();
    return f.lblSituacao->toolTip().isEmpty() ? f.lblSituacao->text() : f.lblSituacao->toolTip();
}

// Answers every dialog of a run as an installer who goes ahead would.
class Respondedor {
public:
    explicit Respondedor(ui::TForm1& f, std::function<void()> aCada = {}) : f_(f), aCada_(std::move(aCada)) {
        QObject::connect(&t_, &QTimer::timeout, [this] {
            if (auto* d = qobject_cast<ui::TfrmMensagemQX*>(QApplication::activeModalWidget())) {
                if (aCada_) aCada_();
                (d->btnSim->isVisible() ? d->btnSim : d->btnOk)->click();
                return;
            }
            if (QApplication::activeModalWidget() == f_.frmFluxos) {
                f_.frmFluxos->btnNao->click();
                return;
            }
            if (aCada_ && f_.emExecucao()) aCada_();
        });
        t_.start(20);
    }

private:
    ui::TForm1& f_;
    std::function<void()> aCada_;
    QTimer t_;
};

struct Caso {
    const char* nome;
    // Prepares the harness's folder (its database already at `h.dbPath` unless new).
    std::function<void(testdb::Harness&)> prepara;
    bool baseline;
    const char* versao;  // the third line after "Versão gravada: " ("" when there is none)
    bool restaurar;
};

TEST(JanelaSituacao, SaysTheFolderTheDatabaseAndItsVersionAndWhetherThereIsAWayBack) {
    const Caso casos[] = {
        {"js_inexistente", [](testdb::Harness&) {}, false,
         "Versão gravada: o banco de dados ainda não existe (\"Executar\" o cria)", false},
        {"js_v28", [](testdb::Harness& h) { h.attach().execute("UPDATE OP_PARAM SET VER_CV = 28"); }, true,
         "Versão gravada: 28 (17 passos a aplicar, até a 45)", false},
        {"js_v44_anterior",
         [](testdb::Harness& h) {
             h.attach().execute("UPDATE OP_PARAM SET VER_CV = 44");
             copia(h.dbPath, h.dbPath + ".v20.20240101-000000.anterior");
         },
         true, "Versão gravada: 44 (1 passo a aplicar, até a 45)", true},
        {"js_v45_fbk",
         [](testdb::Harness& h) {
             h.attach().execute("UPDATE OP_PARAM SET VER_CV = 45");
             copia(h.dbPath, h.dbPath + ".v28.20240101-000000.fbk");
         },
         true, "Versão gravada: 45 (convertido, nada a aplicar)", true},
        {"js_so_parcial", [](testdb::Harness& h) { copia(h.dbPath, h.dbPath + ".v28.20240101-000000.fbk.parcial"); },
         true, "Versão gravada: 0 (45 passos a aplicar, até a 45)", false},
        {"js_nao_e_banco",
         [](testdb::Harness& h) {
             std::ofstream(h.dbPath, std::ios::trunc) << "isto não é um banco de dados";
             fs::permissions(h.dbPath, fs::perms::all);
         },
         false, "Versão gravada: não foi possível ler o banco de dados: ", false},
        {"js_sem_ini", [](testdb::Harness& h) { fs::remove(h.dir + "ToRv.ini"); }, true, "", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        qtteste::BancoDaJanela h(c.nome, 0, c.baseline);
        c.prepara(h);
        ui::TForm1 f(h.dir);
        f.show();
        const QString t = situacao(f);
        const QStringList linhas = t.split(QLatin1Char('\n'));
        ASSERT_GE(linhas.size(), 2) << t.toStdString();
        EXPECT_EQ(linhas[0], QString::fromStdString("Pasta: " + h.dir));
        if (!*c.versao) {
            EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("ToRv.ini não pôde ser lido: "))) << t.toStdString();
        } else {
            ASSERT_EQ(linhas.size(), 3) << t.toStdString();
            EXPECT_EQ(linhas[1], QString::fromStdString("Banco de dados: " + h.dbPath + " (servidor localhost)"));
            EXPECT_TRUE(linhas[2].startsWith(QString::fromUtf8(c.versao))) << t.toStdString();
        }
        EXPECT_EQ(f.btnRestaurar->isEnabled(), c.restaurar);
        EXPECT_TRUE(f.btnExec->isEnabled());
        // Within the page, above the status, clear of the button row.
        EXPECT_TRUE(f.pgPrincipal->rect().contains(f.lblSituacao->geometry()));
        EXPECT_LT(f.lblSituacao->geometry().bottom(), f.lblMenssagens->y());
    }
}

TEST(JanelaSituacao, NoFolderChosenSaysSoAndOffersNoUndo) {
    ui::TForm1 f(std::string{});
    f.show();
    EXPECT_EQ(situacao(f), QStringLiteral("Pasta: nenhuma escolhida"));
    EXPECT_FALSE(f.btnRestaurar->isEnabled());
    EXPECT_FALSE(f.btnExec->isEnabled());
}

// A change of folder, and a run, read the state again.
TEST(JanelaSituacao, ReadAgainWhenTheFolderChangesAndAfterARun) {
    qtteste::BancoDaJanela a("js_pasta_a", 44);  // a database truly at 44: the run applies step 45
    testdb::Harness b("js_pasta_b", false);
    copia(a.dbPath, a.dbPath + ".v20.20240101-000000.anterior");
    ui::TForm1 f(b.dir);
    f.show();
    EXPECT_TRUE(situacao(f).endsWith(QStringLiteral("ainda não existe (\"Executar\" o cria)")));
    EXPECT_FALSE(f.btnRestaurar->isEnabled());

    f.definePasta(a.dir, false);
    EXPECT_TRUE(situacao(f).contains(QString::fromStdString("Banco de dados: " + a.dbPath)));
    EXPECT_TRUE(situacao(f).endsWith(QStringLiteral("Versão gravada: 44 (1 passo a aplicar, até a 45)")));
    EXPECT_TRUE(f.btnRestaurar->isEnabled());

    // During the run the way back is closed; afterwards the label tells the new version.
    bool restaurarDurante = true;
    {
        Respondedor r(f, [&] { restaurarDurante = restaurarDurante && f.btnRestaurar->isEnabled(); });
        f.btnExecClick();
    }
    EXPECT_FALSE(restaurarDurante);
    EXPECT_EQ(f.lblMenssagens->text(), QStringLiteral("Concluído!"));
    EXPECT_TRUE(situacao(f).endsWith(QStringLiteral("Versão gravada: 45 (convertido, nada a aplicar)")))
        << situacao(f).toStdString();
    EXPECT_TRUE(f.btnRestaurar->isEnabled());  // the run on a copy kept the previous file
}

// The question names which file replaces which and starts on "Não": Enter
// alone keeps the database as it is.
TEST(JanelaSituacao, TheUndoQuestionStartsOnNaoAndNamesBothFiles) {
    struct CasoRestaura {
        const char* nome;
        const char* sufixo;
        const char* diz;
    };
    const CasoRestaura casos[] = {
        {"js_pergunta_anterior", ".v44.20240101-000000.anterior", "O arquivo "},
        {"js_pergunta_fbk", ".v44.20240101-000000.fbk", "A cópia de segurança "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        qtteste::BancoDaJanela h(c.nome);
        const std::string origem = h.dbPath + c.sufixo;
        copia(h.dbPath, origem);
        h.attach().execute("UPDATE OP_PARAM SET VER_CV = 45");
        ui::TForm1 f(h.dir);
        f.show();
        f.lblSituacao->esperaLeitura();
        ASSERT_TRUE(f.btnRestaurar->isEnabled());
        QString texto;
        bool naoPadrao = false, naoComFoco = false, simVisivel = false;
        AoAbrirModal pergunta([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr) << m->metaObject()->className();
            texto = d->lblMsg->text();
            naoPadrao = d->btnNao->isDefault() && !d->btnSim->isDefault();
            // The dialog's own focus: the window system may not have activated it yet.
            naoComFoco = d->focusWidget() == d->btnNao;
            simVisivel = d->btnSim->isVisible();
            qtteste::tecla(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return, QStringLiteral("\r"));
        });
        f.btnRestaurarClick();
        ASSERT_TRUE(pergunta.abriu());
        EXPECT_TRUE(naoPadrao);
        EXPECT_TRUE(naoComFoco);
        EXPECT_TRUE(simVisivel);
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.diz) + QString::fromStdString(origem))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromStdString(h.dbPath + "."))) << texto.toStdString();
        EXPECT_TRUE(texto.indexOf(QString::fromStdString(origem)) <
                    texto.lastIndexOf(QString::fromStdString(h.dbPath + ".")))
            << texto.toStdString();
        // Enter declined: nothing moved.
        EXPECT_TRUE(fs::exists(origem));
        EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("45"));
        EXPECT_TRUE(f.btnRestaurar->isEnabled());
    }
}

// A statement waiting for another connection's lock: the bar is busy while
// it waits, and shows the run's progress again once it goes on.
TEST(JanelaSituacao, TheBarIsBusyWhileAStatementWaitsForALock) {
    testdb::Harness h("js_bloqueio");
    testdb::LinhaPresa presa(h);  // step 23 waits for the row
    ui::TForm1 f(h.dir);
    f.show();
    f.lblSituacao->esperaLeitura();
    int ocupadaEsperando = 0, determinadaEsperando = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<ui::TfrmMensagemQX*>(QApplication::activeModalWidget())) {
            (d->btnSim->isVisible() ? d->btnSim : d->btnOk)->click();
            return;
        }
        if (QApplication::activeModalWidget() == f.frmFluxos) {
            f.frmFluxos->btnNao->click();
            return;
        }
        if (!f.emExecucao() || !presa.segura.active()) return;
        if (f.lblMenssagens->text() != QStringLiteral("Aguardando bloqueio de outra conexão…")) return;
        const bool ocupada = f.pbItem1->minimum() == 0 && f.pbItem1->maximum() == 0;
        (ocupada ? ocupadaEsperando : determinadaEsperando)++;
        if (ocupadaEsperando >= 10) presa.segura.commit();  // the statement goes on
    });
    relogio.start(50);
    f.btnExecClick();
    relogio.stop();
    if (presa.segura.active()) presa.segura.rollback();
    EXPECT_GE(ocupadaEsperando, 10);
    EXPECT_EQ(determinadaEsperando, 0);
    EXPECT_EQ(f.lblMenssagens->text(), QStringLiteral("Concluído!"));
    EXPECT_GT(f.pbItem1->maximum(), 0);
    EXPECT_EQ(f.pbItem1->value(), f.pbItem1->maximum());
}

// How far a long statement has come, as the bar shows it.
TEST(JanelaSituacao, TheBarCountsRowsWhenItCanAndIsBusyWhenItCannot) {
    ui::TForm1 f(std::string{});
    struct CasoBarra {
        const char* nome;
        std::optional<long long> feitas, total;
        bool ocupada;
        double fracao;  // of the whole bar, the run at 2 of 4
    };
    const CasoBarra casos[] = {
        {"sem contagem", std::nullopt, std::nullopt, true, 0},
        {"linhas sem total", 10, std::nullopt, true, 0},
        {"nenhuma feita (esperando)", 0, 100, true, 0},
        {"metade", 50, 100, false, 2.5 / 4},
        {"todas", 100, 100, false, 3.0 / 4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        f.progressMax(4);
        f.progressPos(2);
        engine::AndamentoPasso a;
        a.passo = 23;
        a.segundos = 5;
        a.tabela = "OP_PARAM";
        a.feitas = c.feitas;
        a.total = c.total;
        f.andamentoPasso(a);
        EXPECT_EQ(f.pbItem1->minimum() == 0 && f.pbItem1->maximum() == 0, c.ocupada);
        if (!c.ocupada) {
            EXPECT_NEAR(double(f.pbItem1->value()) / f.pbItem1->maximum(), c.fracao, 1e-3);
        }
        // The statement is over: the bar shows the run's position again.
        f.progressPos(2);
        ASSERT_GT(f.pbItem1->maximum(), 0);
        EXPECT_NEAR(double(f.pbItem1->value()) / f.pbItem1->maximum(), 0.5, 1e-3);
    }
    // A lock wait keeps the bar busy until it ends, whatever the rows say.
    f.aguardaBloqueio(true);
    engine::AndamentoPasso a;
    a.feitas = 50;
    a.total = 100;
    f.andamentoPasso(a);
    EXPECT_EQ(f.pbItem1->maximum(), 0);
    f.aguardaBloqueio(false);
    f.passoAplicado(23, 1, 4, 5);
    ASSERT_GT(f.pbItem1->maximum(), 0);
    EXPECT_NEAR(double(f.pbItem1->value()) / f.pbItem1->maximum(), 0.5, 1e-3);
}

// A signal while the question about other clients is open: the question
// closes by itself, the log says nobody answered it, and the process ends with 1.
TEST(JanelaSituacao, ASignalWhileAQuestionIsOpenIsLoggedAsUnanswered) {
    qtteste::BancoDaJanela h("js_sinal_pergunta");
    fb::Attachment outro = h.attach();  // another client: the run asks about it
    ui::TForm1 f(h.dir);
    f.show();
    f.lblSituacao->esperaLeitura();
    qtteste::SinalNoModal pergunta;
    f.btnExecClick();
    engine::esqueceInterrupcao();
    ASSERT_TRUE(pergunta.abriu());
    EXPECT_TRUE(pergunta.fechouSozinha());
    EXPECT_TRUE(f.interrompida());
    EXPECT_FALSE(f.btnRestaurar->isEnabled());
    EXPECT_EQ(qtteste::statusNoFim(), 1);
    const std::string log = le(h.dir + "ToRv.log");
    EXPECT_NE(log.find("pergunta: Há outras conexões"), std::string::npos) << log;
    EXPECT_NE(log.find("sem resposta: fechada por um sinal de término"), std::string::npos) << log;
    EXPECT_EQ(log.find("resposta: Não"), std::string::npos) << log;
    EXPECT_EQ(log.find("cancelada pelo usuário"), std::string::npos) << log;
    EXPECT_EQ(outro.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("0"));
}

}  // namespace
