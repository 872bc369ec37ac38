// The main window on the offscreen platform: layout at start-up, the alert
// panel, Esc, the statement memo, the progress bar, and presses of
// "Executar" against the Firebird server.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/execucao/interrupcao.h"
#include "support/harness.h"
#include "support/live_rows.h"
#include "support/testdb.h"
#include "tests/support/janela.h"
#include "tests/support/qt_env.h"
#include "ui/fluxos.h"
#include "ui/principal.h"
#include "ui/traducao.h"
#include "ui/umessage.h"

namespace {

using qtteste::AoAbrirModal;
using qtteste::tecla;

[[maybe_unused]] ::testing::Environment* const ambienteQt = qtteste::registraAmbienteQt("ui_window_test");

void clique(QWidget* w) {
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    const QPointF g = w->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

std::string pastaVazia(const std::string& nome) {
    const std::string d = testdb::scratchDir() + "/" + nome + "/";
    std::filesystem::create_directories(d);
    return d;
}

class Janela : public ::testing::Test {
protected:
    void SetUp() override {
        ui::vgb_FluxoEscolhido = 3;  // the window must start from "no flow"
        form = std::make_unique<ui::TForm1>(pastaVazia("janela"));
        form->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { form.reset(); }

    std::unique_ptr<ui::TForm1> form;
};

// --- start-up ---------------------------------------------------------------

TEST_F(Janela, EstadoInicial) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Converte TORV versão:45"));
    EXPECT_EQ(form->size(), QSize(526, 329));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(ui::vgb_FluxoEscolhido, 0);

    ASSERT_EQ(form->page1->count(), 2);
    EXPECT_EQ(form->page1->currentWidget(), form->pgPrincipal);
    EXPECT_EQ(form->page1->tabText(0), QStringLiteral("Principal"));
    EXPECT_EQ(form->page1->tabText(1), QStringLiteral("SQL em execução"));
    EXPECT_EQ(form->page1->geometry(), form->rect());

    // No alerts: label hidden, panel hidden beyond the right edge.
    EXPECT_FALSE(form->lbl1Exce->isVisible());
    EXPECT_FALSE(form->tbExcecoes->isVisible());
    EXPECT_EQ(form->tbExcecoes->pos(), QPoint(600, 11));
    EXPECT_GT(form->tbExcecoes->x(), form->pgPrincipal->width());
    EXPECT_FALSE(form->conv.excecoes.has_value());
    EXPECT_TRUE(form->conv.mensagens.empty());

    // The flow dialog exists from the start, hidden.
    ASSERT_NE(form->frmFluxos, nullptr);
    EXPECT_FALSE(form->frmFluxos->isVisible());

    EXPECT_TRUE(form->btnExec->isEnabled());
    EXPECT_TRUE(form->lblMenssagens->font().bold());
    EXPECT_EQ(form->lbl1Exce->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(form->cxmExce->isReadOnly());
    EXPECT_FALSE(form->cxm1->isReadOnly());
    EXPECT_EQ(form->pbItem1->value(), form->pbItem1->minimum());
}

TEST_F(Janela, ControlesNomesTextosEPosicoes) {
    struct Controle {
        const char* nome;
        QRect geometria;  // width/height 0: not fixed by the design
        const char* texto;
    };
    const Controle controles[] = {
        {"pbItem1", QRect(16, 172, 489, 0), nullptr},
        {"btnExec", QRect(220, 239, 75, 25), "Executar"},
        {"btnVerificar", QRect(385, 239, 120, 25), "Verificar esquema"},
        {"lblMenssagens", QRect(207, 136, 0, 0), "Mensagens"},
        {"btnFecharExce", QRect(224, 239, 75, 25), "Fechar"},
        {"cxmExce", QRect(0, 0, 523, 209), "cxmExce"},
        {"lbl1Exce", QRect(3, 22, 0, 0), "Alertas forão encontrados ao executar. Clique aqui para visualizar!"},
    };
    for (const auto& c : controles) {
        SCOPED_TRACE(c.nome);
        auto* w = form->findChild<QWidget*>(QLatin1String(c.nome));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), c.geometria.topLeft());
        if (c.geometria.width()) {
            EXPECT_EQ(w->width(), c.geometria.width());
        }
        if (c.geometria.height()) {
            EXPECT_EQ(w->height(), c.geometria.height());
        }
        if (!c.texto) continue;
        const QString esperado = QString::fromUtf8(c.texto);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(b->text(), esperado);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            EXPECT_EQ(l->text(), esperado);
        } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
            EXPECT_EQ(m->toPlainText(), esperado);
        } else {
            ADD_FAILURE() << "no text to compare";
        }
    }
    for (const char* nome : {"page1", "pgPrincipal", "tbExcecoes", "pgSQLEXECUTION", "cxm1"}) {
        SCOPED_TRACE(nome);
        EXPECT_NE(form->findChild<QWidget*>(QLatin1String(nome)), nullptr);
    }
    EXPECT_EQ(form->tbExcecoes->size(), QSize(523, 294));
    EXPECT_EQ(form->cxm1->parentWidget(), form->pgSQLEXECUTION);
}

// --- alert panel ------------------------------------------------------------

TEST_F(Janela, PainelDeAlertasTresEstados) {
    const std::vector<std::string> alertas = {"Ver. Atualizada: 7", "Table unknown\nOP_X", std::string(129, '-')};
    form->mostraAlertas(alertas);
    // Alerts offered.
    EXPECT_TRUE(form->lbl1Exce->isVisible());
    EXPECT_FALSE(form->tbExcecoes->isVisible());
    EXPECT_EQ(form->cxmExce->toPlainText(),
              QStringLiteral("Ver. Atualizada: 7\nTable unknown\nOP_X\n") + QString(129, QLatin1Char('-')));

    // Alerts shown: the panel from the left edge, over the button "Executar".
    clique(form->lbl1Exce);
    EXPECT_TRUE(form->tbExcecoes->isVisible());
    EXPECT_EQ(form->tbExcecoes->pos(), QPoint(0, 11));
    EXPECT_FALSE(form->lbl1Exce->isVisible());
    EXPECT_TRUE(form->tbExcecoes->geometry().contains(form->btnExec->geometry()));
    QWidget* noBotao = form->pgPrincipal->childAt(form->btnExec->geometry().center());
    ASSERT_NE(noBotao, nullptr);
    EXPECT_TRUE(noBotao == form->tbExcecoes || form->tbExcecoes->isAncestorOf(noBotao));

    // "Fechar": offered again.
    form->btnFecharExce->click();
    EXPECT_TRUE(form->lbl1Exce->isVisible());
    EXPECT_FALSE(form->tbExcecoes->isVisible());
    EXPECT_EQ(form->tbExcecoes->pos(), QPoint(600, 11));
    EXPECT_EQ(form->pgPrincipal->childAt(form->btnExec->geometry().center()), form->btnExec);

    // The start of a run hides the label but keeps the memo and an open panel.
    clique(form->lbl1Exce);
    form->escondeAlertas();
    EXPECT_FALSE(form->lbl1Exce->isVisible());
    EXPECT_TRUE(form->tbExcecoes->isVisible());
    EXPECT_TRUE(form->cxmExce->toPlainText().startsWith(QStringLiteral("Ver. Atualizada: 7")));
}

// --- keys -------------------------------------------------------------------

TEST_F(Janela, EscFechaDeQualquerControle) {
    struct Caso {
        const char* onde;
        std::function<QWidget*(ui::TForm1&)> alvo;
    };
    const Caso casos[] = {
        {"cxm1",
         [](ui::TForm1& f) {
             f.page1->setCurrentWidget(f.pgSQLEXECUTION);
             return f.cxm1;
         }},
        {"btnExec", [](ui::TForm1& f) { return f.btnExec; }},
        {"cxmExce",
         [](ui::TForm1& f) {
             f.lbl1ExceClick();
             return f.cxmExce;
         }},
        {"janela", [](ui::TForm1& f) { return &f; }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.onde);
        ui::TForm1 f(pastaVazia("esc"));
        f.show();
        QWidget* alvo = c.alvo(f);
        alvo->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f.isVisible());
        tecla(alvo, Qt::Key_A, QStringLiteral("a"));  // no other key closes
        EXPECT_TRUE(f.isVisible());
        tecla(alvo, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(Janela, OutrasTeclasChegamAoMemo) {
    form->page1->setCurrentWidget(form->pgSQLEXECUTION);
    form->cxm1->setFocus();
    QCoreApplication::processEvents();
    tecla(form->cxm1, Qt::Key_X, QStringLiteral("x"));
    EXPECT_TRUE(form->cxm1->toPlainText().contains(QLatin1Char('x')));
    EXPECT_TRUE(form->isVisible());
}

// --- what a run writes ------------------------------------------------------

TEST_F(Janela, EcoAcrescentaLinhasEConta) {
    EXPECT_EQ(form->echoLineCount(), 1);  // one empty line at design
    form->echo("CREATE TABLE OP_A (\r\n  X INTEGER)\r\n");
    EXPECT_EQ(form->echoLineCount(), 3);
    form->echo("DROP TABLE OP_B\r\n");
    form->echo("");
    EXPECT_EQ(form->echoLineCount(), 4);
    EXPECT_EQ(form->cxm1->toPlainText(), QStringLiteral("\nCREATE TABLE OP_A (\n  X INTEGER)\nDROP TABLE OP_B"));
    // Statements keep piling up, also across runs.
    form->echo("UPDATE OP_PARAM SET VER_CV = 45\r\n");
    EXPECT_EQ(form->echoLineCount(), 5);
    EXPECT_TRUE(form->cxm1->toPlainText().endsWith(QStringLiteral("DROP TABLE OP_B\nUPDATE OP_PARAM SET VER_CV = 45")));
}

TEST_F(Janela, StatusEProgresso) {
    form->status("Convertendo BD!");
    EXPECT_EQ(form->lblMenssagens->text(), QStringLiteral("Convertendo BD!"));
    EXPECT_GE(form->lblMenssagens->width(), form->lblMenssagens->sizeHint().width());

    struct Caso {
        double max, pos, fracao;
    };
    const Caso casos[] = {{45, 9, 0.2}, {45, 45, 1.0}, {1, 0, 0.0}, {1, 1, 1.0}, {2.5, 1.25, 0.5}, {0, 0, 0.0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.max) + " / " + std::to_string(c.pos));
        form->progressMax(c.max);
        form->progressPos(c.pos);
        // Never the busy indicator of an empty range.
        EXPECT_GT(form->pbItem1->maximum(), form->pbItem1->minimum());
        const double f = double(form->pbItem1->value() - form->pbItem1->minimum()) /
                         double(form->pbItem1->maximum() - form->pbItem1->minimum());
        EXPECT_NEAR(f, c.fracao, 1e-3);
    }
}

TEST_F(Janela, MensagemEFluxoPelaInterfaceDoMotor) {
    struct Caso {
        std::string titulo;
        QString caption;
    };
    for (const Caso& c : {Caso{"", QStringLiteral("ToRV")}, Caso{"CVTORV", QStringLiteral("CVTORV")}}) {
        SCOPED_TRACE(c.titulo);
        AoAbrirModal acao([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), c.caption);
            EXPECT_EQ(d->lblMsg->text(),
                      QStringLiteral("Configure o núcleo origem do Chão de Fábrica!\nCadastro >> Núcleos."));
            d->btnOk->click();
        });
        EXPECT_TRUE(form->mensagem(c.titulo, "Configure o núcleo origem do Chão de Fábrica!\rCadastro >> Núcleos.", 1));
        EXPECT_TRUE(acao.abriu());
    }

    AoAbrirModal fluxo([&](QWidget* m) {
        ASSERT_EQ(m, form->frmFluxos);
        form->frmFluxos->btnSim->click();
        form->frmFluxos->itens[1]->click();
        form->frmFluxos->btnInsert->click();
    });
    EXPECT_EQ(form->escolheFluxo(), 2);
    EXPECT_TRUE(fluxo.abriu());
    EXPECT_EQ(ui::vgb_FluxoEscolhido, 2);
}

// --- presses of "Executar" (Firebird server) --------------------------------

TEST_F(Janela, ErroNaoTratadoVaiParaACaixaDeErro) {
    // No security database beside the executable: opening it ends the run.
    testdb::Harness h("ui_sem_senhas");
    std::filesystem::remove(h.dir + "QXPLENUC.FDB");
    ui::TForm1 f(h.dir);
    f.show();
    QString texto;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    bool executandoDuranteErro = true;
    AoAbrirModal caixa([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        ASSERT_NE(box, nullptr) << m->metaObject()->className();
        texto = box->text();
        icone = box->icon();
        executandoDuranteErro = f.emExecucao();
        box->accept();
    });
    f.btnExecClick();
    EXPECT_TRUE(caixa.abriu());
    EXPECT_EQ(icone, QMessageBox::Critical);
    // first what the run was doing, then the server's own text
    const QString primeira = QString::fromStdString("Não foi possível abrir o banco de segurança " + h.dir +
                                                    "QXPLENUC.FDB no servidor localhost:");
    EXPECT_EQ(texto.section('\n', 0, 0), primeira) << texto.toStdString();
    EXPECT_TRUE(texto.section('\n', 1).contains(QStringLiteral("QXPLENUC.FDB"))) << texto.toStdString();
    EXPECT_FALSE(executandoDuranteErro);
    EXPECT_NE(f.lblMenssagens->text(), QStringLiteral("Concluído!"));
    EXPECT_TRUE(f.btnExec->isEnabled());
    EXPECT_FALSE(f.emExecucao());
    EXPECT_TRUE(f.close());
}

TEST_F(Janela, ExecutarSobreBancoJaConvertido) {
    // Converted for real: a database only stamped 45 would have its keys made by the run.
    qtteste::BancoDaJanela h("ui_ja_convertido", 45);
    ui::TForm1 f(h.dir);
    f.show();
    f.mostraAlertas({"Ver. Atualizada: 3", "erro antigo", std::string(129, '-')});  // from an "earlier run"
    const int linhasAntes = f.echoLineCount();

    struct Visto {
        QString titulo, texto;
        bool fechou = true, janelaVisivel = false, botaoHabilitado = true, alertaVisivel = true;
        QString status;
    } v;
    AoAbrirModal resposta([&](QWidget* m) {
        auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
        ASSERT_NE(d, nullptr) << m->metaObject()->className();
        v.titulo = d->windowTitle();
        v.texto = d->lblMsg->text();
        v.alertaVisivel = f.lbl1Exce->isVisible();
        // Mid-run: neither the close box nor Esc tears the window down.
        v.fechou = f.close();
        tecla(f.cxm1, Qt::Key_Escape);
        v.janelaVisivel = f.isVisible();
        v.botaoHabilitado = f.btnExec->isEnabled();
        v.status = f.lblMenssagens->text();
        d->btnOk->click();
    });
    f.btnExecClick();

    ASSERT_TRUE(resposta.abriu());
    EXPECT_EQ(v.titulo, QStringLiteral("CVTORV"));
    EXPECT_EQ(v.texto, QStringLiteral("SISTEMA JÁ FOI CONVERTIDO!"));
    EXPECT_FALSE(v.alertaVisivel);
    EXPECT_FALSE(v.fechou);
    EXPECT_TRUE(v.janelaVisivel);
    EXPECT_FALSE(v.botaoHabilitado);
    EXPECT_EQ(v.status, QStringLiteral("Aguarde o fim da conversão!"));

    EXPECT_EQ(f.lblMenssagens->text(), QStringLiteral("Concluído!"));
    EXPECT_TRUE(f.btnExec->isEnabled());
    EXPECT_FALSE(f.lbl1Exce->isVisible());
    EXPECT_EQ(f.echoLineCount(), linhasAntes);  // nothing was executed
    EXPECT_EQ(f.pbItem1->value(), f.pbItem1->minimum());
    {
        fb::Attachment db = h.attach();
        EXPECT_EQ(db.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("45"));
    }
    {  // a run from the window is logged like one from the console
        std::ifstream lg(h.dir + "ToRv.log");
        const std::string t((std::istreambuf_iterator<char>(lg)), {});
        EXPECT_NE(t.find("banco: " + h.dbPath + "; servidor: localhost"), std::string::npos) << t;
        EXPECT_NE(t.find("versão antes: 45; passos a aplicar: 0"), std::string::npos) << t;
        EXPECT_NE(t.find("fim: concluído; passos aplicados: 0; alertas: 0"), std::string::npos) << t;
    }
    // Once the run is over the window closes as usual.
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
}

// A signal while the flow question is open: the question closes by itself,
// the run stops where it was, and nothing of step 18 is stored.
TEST_F(Janela, SinalComAPerguntaDoFluxoAbertaEncerraAExecucao) {
    // A database that is exactly version 17: nothing to ask before the steps.
    qtteste::BancoDaJanela h("ui_sinal", 17);
    ui::TForm1 f(h.dir);
    f.show();
    QString outraJanela;
    // Any other window first is a failure; the signal still ends the run, so
    // that the test never waits on it.
    qtteste::SinalNoModal fluxo([&](QWidget* m) {
        if (m != f.frmFluxos) outraJanela = m->metaObject()->className();
    });
    f.btnExecClick();
    engine::esqueceInterrupcao();
    ASSERT_TRUE(fluxo.abriu());
    EXPECT_EQ(outraJanela, QString());
    EXPECT_TRUE(fluxo.fechouSozinha());
    EXPECT_EQ(f.lblMenssagens->text(), QStringLiteral("Conversão interrompida no passo 18."));
    EXPECT_FALSE(f.emExecucao());
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("17"));
    // The window stays to say where the run stopped, then the program ends with 1.
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.interrompida());
    QString noFim;
    QTimer olha;
    QObject::connect(&olha, &QTimer::timeout, [&] { noFim = f.lblMenssagens->text(); });
    olha.start(ui::TForm1::kMostraInterrupcaoMs / 3);
    EXPECT_EQ(qtteste::statusNoFim(), 1);
    EXPECT_EQ(noFim, QStringLiteral("Conversão interrompida no passo 18."));
    // Nobody chose a flow: none is logged.
    std::ifstream lg(h.dir + "ToRv.log");
    const std::string log((std::istreambuf_iterator<char>(lg)), {});
    EXPECT_EQ(log.find("fluxo pré-cadastrado"), std::string::npos) << log;
    EXPECT_NE(log.find("Conversão interrompida no passo 18."), std::string::npos) << log;
}

// The status as set: a long one is elided on the label, whole in its tip.
QString statusDe(const ui::TForm1& f) {
    return f.lblMenssagens->toolTip().isEmpty() ? f.lblMenssagens->text() : f.lblMenssagens->toolTip();
}

// What a check must leave as it found: the catalogue and OP_PARAM's row.
std::string catalogoEParametros(fb::Attachment& db) {
    std::string t = live::catalogue(db);
    for (const auto& r : db.query("SELECT * FROM OP_PARAM").rows)
        for (const auto& v : r) t += v.value_or("<nulo>") + "|";
    return t;
}

// The whole text of one of the tool's message boxes, its list included.
QString textoDe(QWidget* m) {
    auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
    if (!d) return QString();
    QString t = d->lblMsg->text();
    if (d->lblLista) t += QLatin1Char('\n') + d->lblLista->text();
    if (d->lblRodape) t += QLatin1Char('\n') + d->lblRodape->text();
    return t;
}

// A signal while the question before the steps is open (here it lists how
// the database differs from its stored version's schema): the question
// closes by itself, nobody's answer is logged, no other box waits, nothing
// changed, and the process ends with 1.
TEST_F(Janela, SinalComADiferencaDeEsquemaEmPerguntaEncerraAExecucao) {
    qtteste::BancoDaJanela h("ui_sinal_deriva");
    // Version 17 stored over the baseline's catalogue: every object steps
    // 1..17 make is missing.
    h.attach().execute("UPDATE OP_PARAM SET VER_CV = 17");
    std::string antes;
    {
        fb::Attachment db = h.attach();
        antes = live::catalogue(db);
    }
    ui::TForm1 f(h.dir);
    f.show();
    QString pergunta;
    qtteste::SinalNoModal aoPerguntar([&](QWidget* m) { pergunta = textoDe(m); });
    f.btnExecClick();
    engine::esqueceInterrupcao();
    ASSERT_TRUE(aoPerguntar.abriu());
    EXPECT_TRUE(pergunta.contains(QStringLiteral("O banco de dados difere do esquema da versão 17")))
        << pergunta.toStdString();
    EXPECT_TRUE(aoPerguntar.fechouSozinha());
    EXPECT_FALSE(f.emExecucao());
    EXPECT_TRUE(f.interrompida());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(qtteste::statusNoFim(), 1);
    {
        fb::Attachment db = h.attach();
        EXPECT_EQ(db.query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("17"));
        EXPECT_EQ(live::catalogue(db), antes);
    }
    std::ifstream lg(h.dir + "ToRv.log");
    const std::string log((std::istreambuf_iterator<char>(lg)), {});
    EXPECT_NE(log.find("sem resposta: fechada por um sinal de término"), std::string::npos) << log;
    EXPECT_EQ(log.find("resposta: Não"), std::string::npos) << log;
    EXPECT_EQ(log.find("cancelada pelo usuário"), std::string::npos) << log;
}

// "Verificar esquema": the outcome in the status, the differences in one
// message, nothing changed in the database, the buttons back afterwards.
TEST_F(Janela, VerificarEsquemaDizODiferenteSemMudarNada) {
    struct Caso {
        const char* nome;
        const char* mudanca;  // nullptr: the baseline as the tool made it
        QString status, inicio, linha;
    };
    const Caso casos[] = {
        {"ui_verifica_igual", nullptr, QStringLiteral("Esquema conferido."),
         QStringLiteral("é exatamente o esquema da versão 0."), QString()},
        {"ui_verifica_indice", "CREATE INDEX IX_A_MAO ON OP_PARAM (COD_PARAM)",
         QStringLiteral("Esquema diferente: 1 diferença"),
         QStringLiteral("difere do esquema da versão 0 (1 diferença):"),
         QStringLiteral("índice IX_A_MAO: a versão 0 não tem")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        qtteste::BancoDaJanela h(c.nome);
        if (c.mudanca) h.attach().execute(c.mudanca);
        std::string antes;
        {
            fb::Attachment db = h.attach();
            antes = catalogoEParametros(db);
        }
        ui::TForm1 f(h.dir);
        f.show();
        QString texto;
        bool executarDurante = true;
        AoAbrirModal ok([&](QWidget* m) {
            texto = textoDe(m);
            executarDurante = f.btnExec->isEnabled() || f.btnVerificar->isEnabled();
            if (auto* d = qobject_cast<ui::TfrmMensagemQX*>(m)) d->btnOk->click();
        });
        clique(f.btnVerificar);
        ASSERT_TRUE(ok.abriu());
        EXPECT_FALSE(executarDurante);
        EXPECT_TRUE(texto.startsWith(QStringLiteral("O banco de dados ") + QString::fromStdString(h.dbPath)))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(c.inicio)) << texto.toStdString();
        if (!c.linha.isEmpty()) {
            EXPECT_TRUE(texto.contains(c.linha)) << texto.toStdString();
        }
        EXPECT_EQ(statusDe(f), c.status);
        EXPECT_TRUE(f.btnExec->isEnabled());
        EXPECT_TRUE(f.btnVerificar->isEnabled());
        EXPECT_FALSE(f.emExecucao());
        fb::Attachment db = h.attach();
        EXPECT_EQ(catalogoEParametros(db), antes);
    }
}

// A signal while the verification's message is open: it closes by itself and
// the process ends with 1, as after a run.
TEST_F(Janela, SinalComAVerificacaoNaTelaEncerra) {
    qtteste::BancoDaJanela h("ui_verifica_sinal");
    ui::TForm1 f(h.dir);
    f.show();
    qtteste::SinalNoModal mensagem;
    f.btnVerificarClick();
    engine::esqueceInterrupcao();
    ASSERT_TRUE(mensagem.abriu());
    EXPECT_TRUE(mensagem.fechouSozinha());
    EXPECT_TRUE(f.interrompida());
    EXPECT_EQ(statusDe(f), QStringLiteral("Verificação interrompida; nada foi alterado."));
    EXPECT_EQ(qtteste::statusNoFim(), 1);
}

// --- long texts -------------------------------------------------------------

TEST_F(Janela, StatusLongoFicaNaPaginaComOTextoTodoNaDica) {
    struct Caso {
        std::string texto;
        bool longo;
    };
    const std::string caminho =
        "Cópia de segurança gravada em /dados/Produção Fábrica/TORV.FDB.v20.20260101-120000.fbk";
    for (const Caso& c : {Caso{"Convertendo BD!", false}, Caso{caminho, true}, Caso{"Concluído!", false}}) {
        SCOPED_TRACE(c.texto);
        form->status(c.texto);
        const QString todo = QString::fromStdString(c.texto);
        const QRect pagina = form->pgPrincipal->rect();
        EXPECT_TRUE(pagina.contains(form->lblMenssagens->geometry()))
            << form->lblMenssagens->x() << " " << form->lblMenssagens->width();
        if (c.longo) {
            EXPECT_EQ(form->lblMenssagens->toolTip(), todo);
            const QString visto = form->lblMenssagens->text();
            EXPECT_TRUE(visto.contains(QChar(0x2026)));
            EXPECT_TRUE(visto.startsWith(QStringLiteral("Cópia")));
            EXPECT_TRUE(visto.endsWith(QStringLiteral(".fbk")));  // elided in the middle
        } else {
            EXPECT_EQ(form->lblMenssagens->text(), todo);
            EXPECT_EQ(form->lblMenssagens->pos(), QPoint(207, 136));
            EXPECT_TRUE(form->lblMenssagens->toolTip().isEmpty());
        }
    }
}

TEST_F(Janela, AlertasQuebramALinhaSemMudarOTexto) {
    const std::vector<std::string> alertas = {
        "Ver. Atualizada: 19",
        "Passo 19, tabela OP_RASPA: PRIMARY KEY PK_OP_RASPA (COD_RASPA) não criada; a chave anterior foi mantida. "
        "Valores repetidos em 12 valores (COD_RASPA): 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...",
        std::string(129, '-')};
    form->mostraAlertas(alertas);
    form->lbl1ExceClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->cxmExce->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(form->cxmExce->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(form->cxmExce->toPlainText().toStdString(), alertas[0] + "\n" + alertas[1] + "\n" + alertas[2]);
    // the long line takes more than one line on screen
    EXPECT_GT(form->cxmExce->document()
                  ->documentLayout()
                  ->blockBoundingRect(form->cxmExce->document()->findBlockByNumber(1))
                  .height(),
              1.5 * form->cxmExce->fontMetrics().lineSpacing());
}

TEST_F(Janela, BotoesDoQtEmPortugues) {
    if (!ui::carregaTraducoes(*qApp)) GTEST_SKIP() << "qtbase_pt_BR.qm is not installed (qt6-translations-l10n)";
    QMessageBox caixa(QMessageBox::Question, QStringLiteral("CVTORV"), QStringLiteral("?"),
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(caixa.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(caixa.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    EXPECT_EQ(caixa.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Cancelar"));
}

// A statement held up by another connection's lock: the window keeps
// answering, says the step, its time and the rows, and the run ends as usual.
TEST_F(Janela, InstrucaoLongaMostraOAndamentoEAJanelaResponde) {
    testdb::Harness h("ui_andamento");
    testdb::LinhaPresa presa(h);  // step 23 waits for the row

    ui::TForm1 f(h.dir);
    f.show();
    QString andamento, statusNoAndamento;
    int voltas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        // Answers every dialog as an installer who goes ahead would.
        if (auto* d = qobject_cast<ui::TfrmMensagemQX*>(QApplication::activeModalWidget())) {
            (d->btnSim->isVisible() ? d->btnSim : d->btnOk)->click();
            return;
        }
        if (QApplication::activeModalWidget() == f.frmFluxos) {
            f.frmFluxos->btnNao->click();
            return;
        }
        if (!f.emExecucao()) return;
        ++voltas;
        // Between two tries of the statement the server may show none running: the rows come with a later report.
        if (presa.segura.active() && f.lblAndamento->text().startsWith(QStringLiteral("passo 23 em andamento")) &&
            f.lblAndamento->text().contains(QStringLiteral("linha de OP_PARAM"))) {
            andamento = f.lblAndamento->text();
            statusNoAndamento = f.lblMenssagens->text();
            presa.segura.commit();  // the statement goes on
        }
    });
    relogio.start(50);
    f.btnExecClick();
    relogio.stop();
    EXPECT_TRUE(andamento.contains(QStringLiteral(": 0 de 1 linha de OP_PARAM (0%)"))) << andamento.toStdString();
    EXPECT_FALSE(presa.segura.active()) << "the run never said how far the statement was";
    if (presa.segura.active()) presa.segura.rollback();
    EXPECT_GT(voltas, 20);  // the window's own timers ran while the statement waited
    EXPECT_EQ(statusNoAndamento, QStringLiteral("Aguardando bloqueio de outra conexão…"));
    EXPECT_EQ(f.lblMenssagens->text(), QStringLiteral("Concluído!"));
    EXPECT_TRUE(f.lblAndamento->text().isEmpty());
    EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"), std::optional<std::string>("45"));
}

// "Restaurar anterior" asks first; "Sim" puts the previous file back and keeps
// the replaced one as .desfeito, "Não" changes nothing.
TEST_F(Janela, RestaurarPerguntaEDevolveOArquivoAnterior) {
    for (const bool sim : {false, true}) {
        SCOPED_TRACE(sim ? "Sim" : "Não");
        qtteste::BancoDaJanela h(sim ? "ui_restaura_sim" : "ui_restaura_nao");
        const std::string anterior = h.dbPath + ".v0.20000101-000000.anterior";
        std::filesystem::copy_file(h.dbPath, anterior, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(anterior,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::others_read | std::filesystem::perms::others_write);
        h.attach().execute("UPDATE OP_PARAM SET VER_CV = 45");
        ui::TForm1 f(h.dir);
        f.show();
        QString pergunta;
        AoAbrirModal resposta([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr) << m->metaObject()->className();
            pergunta = d->lblMsg->text();
            (sim ? d->btnSim : d->btnNao)->click();
        });
        f.btnRestaurarClick();
        ASSERT_TRUE(resposta.abriu());
        EXPECT_TRUE(pergunta.contains(QStringLiteral("versão anterior"))) << pergunta.toStdString();
        EXPECT_EQ(h.attach().query("SELECT VER_CV FROM OP_PARAM").first("VER_CV"),
                  std::optional<std::string>(sim ? "0" : "45"));
        EXPECT_EQ(std::filesystem::exists(anterior), !sim);
        bool desfeito = false;
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(h.dbPath).parent_path()))
            desfeito |= e.path().string().rfind(h.dbPath + ".", 0) == 0 && e.path().extension() == ".desfeito";
        EXPECT_EQ(desfeito, sim);
        if (sim) {
            // A long status loses its middle; the whole of it is the tooltip.
            const QString todo =
                f.lblMenssagens->toolTip().isEmpty() ? f.lblMenssagens->text() : f.lblMenssagens->toolTip();
            EXPECT_TRUE(todo.startsWith(QStringLiteral("Banco de dados restaurado de "))) << todo.toStdString();
        }
        EXPECT_TRUE(f.btnExec->isEnabled());
    }
}

}  // namespace
