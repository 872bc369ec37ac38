// The message dialog and the flow selection dialog, driven as a user would
// while they are shown modally (offscreen platform).
#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <string>
#include <vector>

#include "tests/support/qt_env.h"
#include "ui/fluxos.h"
#include "ui/principal.h"
#include "ui/situacao.h"
#include "ui/umessage.h"

namespace {

using qtteste::AoAbrirModal;
using qtteste::tecla;

// The call is made for its side effect at static initialisation, before any test runs; the
// returned pointer is never read.
[[maybe_unused]] ::testing::Environment* const ambienteQt = qtteste::registraAmbienteQt("ui_dialogs_test");

// Empty fixture: the dialog tests share its name and need no setup of their own.
class Dialogos : public ::testing::Test {};

// --- message dialog ---------------------------------------------------------

struct CasoBotoes {
    // The kind passed to Mensagem. By the cases below, 1 shows Ok alone, 2 shows Sim and Não with
    // focus on Sim, and every other value tried (0, 3, 7) shows all three buttons with focus on
    // Ok.
    int tipo;
    bool comTitulo;
    const char* clica;  // "Ok", "Sim", "Não" or "fechar" (close box)
    // What Mensagem returns: true after Ok or Sim, false after Não or the close box.
    bool resultado;
    bool ok, sim, nao;  // visible buttons
    const char* foco;   // initial focus
};

// Each case opens the dialog modally. The AoAbrirModal callback runs while it is shown, checks the
// title, text, buttons and focus, then answers; the return value is compared only after the modal
// loop ends.
TEST_F(Dialogos, MensagemBotoesFocoEResultado) {
    const CasoBotoes casos[] = {
        {1, false, "Ok", true, true, false, false, "btnOk"},
        {1, true, "fechar", false, true, false, false, "btnOk"},
        {2, true, "Sim", true, false, true, true, "btnSim"},
        {2, false, "Não", false, false, true, true, "btnSim"},
        {2, false, "fechar", false, false, true, true, "btnSim"},
        {3, false, "Ok", true, true, true, true, "btnOk"},
        {0, true, "Sim", true, true, true, true, "btnOk"},
        {7, false, "Não", false, true, true, true, "btnOk"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string("tipo ") + std::to_string(c.tipo) + ", " + c.clica);
        const QString titulo = QStringLiteral("CVTORV");
        const QString texto = QStringLiteral("Texto de teste");
        AoAbrirModal acao([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr);
            // Without a title argument the dialog's title is "ToRV".
            EXPECT_EQ(d->windowTitle(), c.comTitulo ? titulo : QStringLiteral("ToRV"));
            EXPECT_EQ(d->lblMsg->text(), texto);
            EXPECT_TRUE(d->lblMsg->font().bold());
            EXPECT_EQ(d->btnOk->isVisible(), c.ok);
            EXPECT_EQ(d->btnSim->isVisible(), c.sim);
            EXPECT_EQ(d->btnNao->isVisible(), c.nao);
            // Focus is compared by object name; with no focus widget the empty string fails
            // against any expected name.
            EXPECT_EQ(d->focusWidget() ? d->focusWidget()->objectName() : QString(), QLatin1String(c.foco));

            // Right-aligned in grp1, left to right: Sim, Não, Ok.
            std::vector<QPushButton*> visiveis;
            // The list order Sim, Não, Ok is the expected left-to-right order; hidden buttons are
            // left out, so type 1 checks Ok alone.
            for (QPushButton* b : {d->btnSim, d->btnNao, d->btnOk})
                if (b->isVisible()) visiveis.push_back(b);
            ASSERT_FALSE(visiveis.empty());
            // Strictly increasing x proves the order and that no two visible buttons share a
            // position.
            for (size_t i = 1; i < visiveis.size(); ++i) EXPECT_LT(visiveis[i - 1]->x(), visiveis[i]->x());
            // QRect::right() is x + width - 1, so the last button ends exactly on grp1's last
            // pixel column: flush right.
            EXPECT_EQ(visiveis.back()->geometry().right(), d->grp1->width() - 1);
            EXPECT_GT(d->grp1->y(), d->lblMsg->geometry().bottom());

            // Copied so that the literals compare by content; "Não" compares as the UTF-8 bytes of
            // this source file.
            const std::string b = c.clica;
            if (b == "Ok") d->btnOk->click();
            else if (b == "Sim") d->btnSim->click();
            else if (b == "Não") d->btnNao->click();
            else d->close();
        });
        // Two overloads: with an explicit title, or without one, which gives "ToRV".
        const bool r = c.comTitulo ? ui::TfrmMensagemQX::Mensagem(titulo, texto, c.tipo)
                                   : ui::TfrmMensagemQX::Mensagem(texto, c.tipo);
        // Without this check, a dialog that never opened would pass, since none of the callback's
        // expectations would have run.
        EXPECT_TRUE(acao.abriu());
        EXPECT_EQ(r, c.resultado);
    }
}

// linhas is the line count once '\r' has become '\n'; cresce says which dimension, if any, must
// exceed the design size.
struct CasoTamanho {
    const char* texto;
    int linhas;
    enum { Design, MaisAlto, MaisLargo } cresce;
};

TEST_F(Dialogos, MensagemCresceConformeOTexto) {
    const CasoTamanho casos[] = {
        {"SISTEMA JÁ FOI CONVERTIDO!", 1, CasoTamanho::Design},
        {"Configure o núcleo origem do Chão de Fábrica!\rCadastro >> Núcleos.", 2, CasoTamanho::MaisAlto},
        {"Favor cadastrar a quantidade máxima de pneus para cada autoclave!", 1, CasoTamanho::MaisLargo},
    };
    // The design size the dialog keeps unless the text makes it grow.
    const int W = ui::TfrmMensagemQX::kLarguraDesign, H = ui::TfrmMensagemQX::kAlturaDesign;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        AoAbrirModal acao([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr);
            const QString mostrado = d->lblMsg->text();
            // The program's '\r' separators must all be turned into line breaks: the second case,
            // with one '\r', shows 2 lines.
            EXPECT_FALSE(mostrado.contains(QLatin1Char('\r')));
            EXPECT_EQ(mostrado.split(QLatin1Char('\n')).size(), c.linhas);
            // No word wrap for these texts, so a long single line widens the dialog (third case)
            // instead of adding lines.
            EXPECT_FALSE(d->lblMsg->wordWrap());
            const QFontMetrics fm(d->lblMsg->font());
            EXPECT_GE(d->lblMsg->height(), c.linhas * fm.height());
            // The label stays at its design position however the dialog grows.
            EXPECT_EQ(d->lblMsg->pos(), QPoint(32, 16));

            // The rule, on the dialog's size before it was framed: height grows
            // to label + button + 32 + button once label + button + 32 reaches
            // it; width to label + button + 12 once that reaches it.
            const int h = d->lblMsg->height() + d->btnSim->height() + 32;
            const int w = d->lblMsg->width() + d->btnSim->width() + 12;
            // The height gets one extra button height once it grows. For example, if h came to 130
            // and H were 120, the expected height is 130 plus the button's height; at h 110 it
            // stays 120.
            EXPECT_EQ(d->height(), h >= H ? h + d->btnSim->height() : H);
            // Width grows to w exactly, with no extra term.
            EXPECT_EQ(d->width(), w >= W ? w : W);
            // This makes sure each case really takes its branch, so the formula above is not met
            // by the design size alone.
            switch (c.cresce) {
                case CasoTamanho::Design: EXPECT_EQ(d->size(), QSize(W, H)); break;
                case CasoTamanho::MaisAlto: EXPECT_GT(d->height(), H); break;
                case CasoTamanho::MaisLargo: EXPECT_GT(d->width(), W); break;
            }
            // The message and the buttons do not overlap.
            EXPECT_GT(d->grp1->y(), d->lblMsg->geometry().bottom());
            // grp1's bottom lies inside the dialog, so no button is cut off at the lower edge.
            EXPECT_LE(d->grp1->geometry().bottom(), d->height() - 1);
            d->btnOk->click();
        });
        // Type 1 answered with Ok returns true.
        EXPECT_TRUE(ui::TfrmMensagemQX::Mensagem(QString::fromUtf8(c.texto), 1));
        EXPECT_TRUE(acao.abriu());
    }
}

TEST_F(Dialogos, MensagemMaisEMenosMovemOFoco) {
    AoAbrirModal acao([](QWidget* m) {
        auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
        ASSERT_NE(d, nullptr);
        // Type 2 starts on Sim, as in the first test.
        ASSERT_EQ(d->focusWidget(), d->btnSim);
        // The key is sent with its text "+", since the dialog may act on either the key code or
        // the text.
        tecla(d->btnSim, Qt::Key_Plus, QStringLiteral("+"));
        EXPECT_EQ(d->focusWidget(), d->btnNao);
        tecla(d->btnNao, Qt::Key_Minus, QStringLiteral("-"));
        EXPECT_EQ(d->focusWidget(), d->btnSim);
        // The keys were consumed: no button acted, the dialog is still up.
        EXPECT_TRUE(d->isVisible());
        d->btnNao->click();
    });
    // Clicking Não after moving the focus back and forth still returns false.
    EXPECT_FALSE(ui::TfrmMensagemQX::Mensagem(QStringLiteral("Continuar?"), 2));
    EXPECT_TRUE(acao.abriu());
}

// --- flow selection dialog --------------------------------------------------

struct CasoFluxo {
    std::vector<std::string> passos;  // "Sim", "Não", "Fluxo N", "Inserir", "fechar"
    // The flow number 1 to 3 that escolhe returns and stores, or 0 whenever the user declines or
    // closes.
    int escolhido;
};

TEST_F(Dialogos, FluxosRespostasEEscolha) {
    // One instance for every showing, as the program keeps it: each showing
    // must start from the question, whatever the previous one left.
    ui::TfrmFluxos frm;
    // The form is not shown until escolhe opens it.
    ASSERT_FALSE(frm.isVisible());
    const CasoFluxo casos[] = {
        {{"Não"}, 0},
        {{"Sim", "Fluxo 2", "Inserir"}, 2},
        {{"Sim", "Não"}, 0},
        {{"Sim", "Fluxo 1", "Inserir"}, 1},
        {{"fechar"}, 0},
        {{"Sim", "Fluxo 1", "Fluxo 3", "Inserir"}, 3},
        {{"Sim", "Fluxo 3", "fechar"}, 0},
        {{"Sim", "Fluxo 2", "Não"}, 0},
    };
    for (const auto& c : casos) {
        std::string nome;
        // The steps, joined, label failures through SCOPED_TRACE.
        for (const auto& p : c.passos) nome += p + " ";
        SCOPED_TRACE(nome);
        AoAbrirModal acao([&](QWidget* m) {
            ASSERT_EQ(m, &frm);
            EXPECT_EQ(frm.windowTitle(), QStringLiteral("CVTORV"));
            EXPECT_EQ(frm.lbl1->text(), QStringLiteral("DESEJA INSERIR UM FLUXO PRÉ-CADASTRADO?"));
            // The size is fixed, whatever the previous showing left behind.
            EXPECT_EQ(frm.size(), QSize(401, 165));
            // Question state.
            EXPECT_EQ(ui::vgb_FluxoEscolhido, 0);
            EXPECT_FALSE(frm.rgFluxos->isVisible());
            EXPECT_FALSE(frm.btnInsert->isVisible());
            EXPECT_EQ(frm.itemSelecionado(), -1);
            EXPECT_TRUE(frm.btnSim->isVisible());
            EXPECT_TRUE(frm.btnNao->isVisible());

            for (const auto& p : c.passos) {
                if (p == "Sim") {
                    // Sim reveals the radio group with nothing selected and keeps Insert hidden
                    // until a flow is picked; Sim stays visible.
                    frm.btnSim->click();
                    EXPECT_TRUE(frm.rgFluxos->isVisible());
                    EXPECT_EQ(frm.itemSelecionado(), -1);
                    EXPECT_FALSE(frm.btnInsert->isVisible());
                    EXPECT_TRUE(frm.btnSim->isVisible());
                } else if (p.rfind("Fluxo ", 0) == 0) {
                    // The last digit gives the index: "Fluxo 2" gives 1. This works only for
                    // single-digit flow numbers.
                    const int i = p.back() - '1';
                    EXPECT_EQ(frm.itens[i]->text(), QString::fromStdString(p));
                    frm.itens[i]->click();
                    // Selecting a later flow replaces the earlier one: "Fluxo 1" then "Fluxo 3"
                    // gives index 2.
                    EXPECT_EQ(frm.itemSelecionado(), i);
                    EXPECT_TRUE(frm.btnInsert->isVisible());
                } else if (p == "Inserir") {
                    // Insert closes the dialog with the selected index plus one: "Fluxo 2" gives
                    // 2.
                    frm.btnInsert->click();
                } else if (p == "Não") {
                    // Não after Sim still yields 0, even with a flow selected (the case "Sim",
                    // "Fluxo 2", "Não").
                    frm.btnNao->click();
                } else {
                    // The close box yields 0, from the question or from the list alike.
                    frm.close();
                }
            }
            // Every step sequence ends with the form hidden, which lets escolhe return.
            EXPECT_FALSE(frm.isVisible());
        });
        EXPECT_EQ(frm.escolhe(), c.escolhido);
        EXPECT_TRUE(acao.abriu());
        // The global mirrors escolhe's return value after each showing.
        EXPECT_EQ(ui::vgb_FluxoEscolhido, c.escolhido);
    }
}

TEST_F(Dialogos, FluxosEmTresColunasDeUmaLinha) {
    ui::TfrmFluxos frm;
    AoAbrirModal acao([&](QWidget*) {
        frm.btnSim->click();
        // The group's exact geometry after Sim: wide enough for one row of three.
        EXPECT_EQ(frm.rgFluxos->geometry(), QRect(48, 72, 296, 41));
        const QRect area = frm.rgFluxos->rect();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(frm.itens[i]->isVisible());
            // rect() is in rgFluxos's own coordinates, so the items are taken as its children;
            // each must lie wholly inside it.
            EXPECT_TRUE(area.contains(frm.itens[i]->geometry()));
            if (i > 0) {
                // Same y and increasing x with no overlap: three columns in a single row.
                EXPECT_EQ(frm.itens[i]->y(), frm.itens[0]->y());
                EXPECT_GT(frm.itens[i]->x(), frm.itens[i - 1]->geometry().right());
            }
        }
        // Opening the list selects nothing.
        EXPECT_EQ(frm.itemSelecionado(), -1);
        frm.btnNao->click();
    });
    EXPECT_EQ(frm.escolhe(), 0);
    EXPECT_TRUE(acao.abriu());
}

}  // namespace

// --- questions and large texts ----------------------------------------------

namespace {

// Rows a plant could hold: 13 cases, each line longer than a laptop's screen.
QString listaGrande() {
    // '\r' separates lines, as in the program's texts. This first line, ending "(13 casos):", is
    // expected in lblMsg.
    QString t = QStringLiteral("Há linhas que os próximos passos não conseguem cobrir com suas chaves (13 casos):\r");
    // Each row starts with two spaces; lblLista's text is expected to begin at "Passo 1", without
    // them.
    for (int i = 1; i <= 13; ++i)
        t += QStringLiteral(
                 "  Passo %1, tabela OP_TABELA_%1, PRIMARY KEY PK_OP_TABELA_%1 (COD_A, COD_B, COD_C): "
                 "valores repetidos em 13 valores (COD_A, COD_B): 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...; "
                 "o passo mantém a chave anterior.\r")
                 .arg(i);
    // The closing question is the last line, expected in lblRodape.
    return t + QStringLiteral(
                   "As chaves atuais dessas tabelas serão mantidas e cada caso será um alerta.\rDeseja continuar?");
}

// Both corners inside means the whole rectangle is inside, since the screen area is a rectangle
// too.
bool dentro(const QRect& fora, const QRect& r) { return fora.contains(r.topLeft()) && fora.contains(r.bottomRight()); }

}  // namespace

// However large the text, the dialog lies wholly on the screen with its
// buttons; a list scrolls between its count and the question, from its first row.
TEST_F(Dialogos, TextoGrandeCabeNaTela) {
    // lista: the text splits into a count line, rows and a question. rola: the scroll area must be
    // shown.
    struct Caso {
        const char* nome;
        QString texto;
        bool lista, rola;
    };
    // A list that scrolls, one 300-character line that must wrap without scrolling, and 200 short
    // lines that scroll without being a list.
    const Caso casos[] = {
        {"lista de 13 casos", listaGrande(), true, true},
        {"uma linha longa",
         QStringLiteral("Cópia de segurança gravada em /dados/") + QString(300, QLatin1Char('x')) +
             QStringLiteral(".fbk"),
         false, false},
        {"muitas linhas sem lista", QStringLiteral("linha\r").repeated(200) + QStringLiteral("fim"), false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AoAbrirModal acao([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr);
            // The available geometry leaves out the areas the platform reserves, such as panels.
            const QRect tela = d->screen()->availableGeometry();
            // frameGeometry includes the window frame, so decorations must fit on screen too.
            EXPECT_TRUE(dentro(tela, d->frameGeometry()))
                << d->frameGeometry().x() << "," << d->frameGeometry().y() << " " << d->width() << "x" << d->height();
            EXPECT_LE(d->width(), ui::TfrmMensagemQX::kLarguraMaxima);
            for (QPushButton* b : {d->btnSim, d->btnNao}) {
                EXPECT_TRUE(b->isVisible());
                // The buttons sit inside grp1, so their positions are mapped into the dialog's
                // coordinates before the containment check.
                EXPECT_TRUE(dentro(d->rect(), QRect(b->mapTo(d, QPoint(0, 0)), b->size())));
            }
            ASSERT_NE(d->areaLista, nullptr);
            // areaLista always exists; only its visibility tells whether the text scrolls.
            EXPECT_EQ(d->areaLista->isVisible(), c.rola);
            if (c.rola) {
                EXPECT_EQ(d->areaLista->verticalScrollBar()->value(), 0);  // from the first row
                if (!c.lista) {
                    // For the plain many-lines case the content must really overflow the viewport.
                    EXPECT_GT(d->areaLista->verticalScrollBar()->maximum(), 0);
                }
                // areaLista's geometry is relative to cxtbcntrl1; translating it gives dialog
                // coordinates.
                EXPECT_TRUE(dentro(d->rect(), d->areaLista->geometry().translated(d->cxtbcntrl1->pos())));
            } else {
                EXPECT_TRUE(d->lblMsg->wordWrap());  // the long line wraps
                // At least two line spacings tall shows the long line actually wrapped.
                EXPECT_GE(d->lblMsg->height(), 2 * d->lblMsg->fontMetrics().lineSpacing());
                EXPECT_TRUE(dentro(d->rect(), d->lblMsg->geometry().translated(d->cxtbcntrl1->pos())));
            }
            if (c.lista) {
                EXPECT_TRUE(d->lblMsg->isVisible());
                EXPECT_TRUE(d->lblMsg->text().endsWith(QStringLiteral("(13 casos):")));
                // The rows move to lblLista from the first one, with the leading spaces dropped.
                EXPECT_TRUE(d->lblLista->text().startsWith(QStringLiteral("Passo 1, tabela OP_TABELA_1,")));
                EXPECT_TRUE(d->lblLista->text().contains(QStringLiteral("Passo 13, tabela OP_TABELA_13,")));
                EXPECT_TRUE(d->lblRodape->isVisible());
                EXPECT_TRUE(d->lblRodape->text().endsWith(QStringLiteral("Deseja continuar?")));
                EXPECT_TRUE(d->lblLista->wordWrap());
                // the count and the first rows are seen at once
                EXPECT_GE(d->areaLista->viewport()->height(), 3 * d->lblLista->fontMetrics().lineSpacing());
            }
            d->btnNao->click();
        });
        // Confirma answered with Não returns false.
        EXPECT_FALSE(ui::TfrmMensagemQX::Confirma(QStringLiteral("CVTORV"), c.texto));
        EXPECT_TRUE(acao.abriu());
    }
}

// The questions whose "Sim" goes ahead at a risk start on "Não": Enter declines.
TEST_F(Dialogos, PerguntasDeRiscoComecamEmNao) {
    // The main window on the test data folder; the folder path ends in '/'.
    ui::TForm1 form(std::string(TESTDATA_DIR) + "/");
    form.show();
    // The window's own reading of its folder ends before the questions open.
    form.lblSituacao->esperaLeitura();
    // The three questions whose "Sim" proceeds at a risk; each must start on Não.
    for (auto p :
         {engine::Pergunta::OutrasConexoes, engine::Pergunta::VersaoInferida, engine::Pergunta::LinhasRecusadas}) {
        SCOPED_TRACE(static_cast<int>(p));
        QString foco;
        bool padrao = false;
        QString titulo;
        AoAbrirModal acao([&](QWidget* m) {
            auto* d = qobject_cast<ui::TfrmMensagemQX*>(m);
            ASSERT_NE(d, nullptr);
            // The platform makes the dialog the active window a moment after it shows.
            QElapsedTimer t;
            t.start();
            // Polls in 10 ms slices for up to 5 s. If activation never comes, the focus check
            // below fails instead of the test hanging.
            while (QApplication::activeWindow() != d && t.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            // The application-wide focus widget, that is, the real keyboard focus once the dialog
            // is active.
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            padrao = d->btnNao->isDefault();
            titulo = d->windowTitle();
            EXPECT_TRUE(d->btnSim->isVisible());
            // over the main window
            EXPECT_TRUE(form.frameGeometry().contains(d->frameGeometry().center()));
            // Return on the focused Não declines, so confirma must return false.
            tecla(d->btnNao, Qt::Key_Return);
        });
        EXPECT_FALSE(
            form.confirma(p, "Há outras conexões ao banco de dados X:\r  usuário SYSDBA\rContinuar mesmo assim?"));
        // ASSERT, because the captured focus, default and title mean nothing if the dialog never
        // opened.
        ASSERT_TRUE(acao.abriu());
        EXPECT_EQ(foco, QStringLiteral("btnNao"));
        EXPECT_TRUE(padrao);
        EXPECT_EQ(titulo, QStringLiteral("CVTORV"));
    }
}
