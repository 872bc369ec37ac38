// The tool's modal message box.
#include "ui/umessage.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "ui/vcl.h"

namespace ui {

namespace {

constexpr int kMargem = 3;  // grp1 keeps this distance to the dialog's edges
// Height of the button row grp1, which resizeEvent keeps at the dialog's bottom.
constexpr int kAlturaGrupo = 46;
// A text too large for the screen: where its parts go, and the distance kept to the screen's edges.
constexpr int kEsquerda = 32, kDireita = 16, kTopo = 16, kEspaco = 8;
// Kept between the dialog and each screen edge, so the width and height limits lose twice this.
constexpr int kFolgaTela = 16;

QPushButton* botao(const QString& texto, const char* nome, QWidget* pai) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Fixed size, so the button row and defineTexto can count on btnSim's width and height.
    b->setFixedSize(75, 39);
    b->setAutoDefault(true);  // Enter confirms with the focused button
    return b;
}

}  // namespace

TfrmMensagemQX::TfrmMensagemQX(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmMensagemQX"));
    setWindowTitle(QStringLiteral("ToRV"));
    setFont(fonteTahoma(-11));

    cxtbcntrl1 = new QFrame(this);
    cxtbcntrl1->setObjectName(QStringLiteral("cxtbcntrl1"));
    cxtbcntrl1->setFrameShape(QFrame::StyledPanel);
    cxtbcntrl1->setFocusPolicy(Qt::NoFocus);

    lblMsg = new QLabel(cxtbcntrl1);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setFont(fonteTahoma(-11, true));
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setWordWrap(false);
    // The same spot as kEsquerda and kTopo, which ajustaGrande uses for its column.
    lblMsg->move(32, 16);

    grp1 = new QWidget(cxtbcntrl1);
    grp1->setObjectName(QStringLiteral("grp1"));
    btnSim = botao(QStringLiteral("Sim"), "btnSim", grp1);
    btnNao = botao(QStringLiteral("Não"), "btnNao", grp1);
    btnOk = botao(QStringLiteral("Ok"), "btnOk", grp1);
    // Right-aligned, left to right as designed: Sim, Não, Ok.
    auto* linha = new QHBoxLayout(grp1);
    linha->setContentsMargins(0, 0, 0, 0);
    linha->setSpacing(0);
    linha->addStretch(1);
    linha->addWidget(btnSim);
    linha->addWidget(btnNao);
    linha->addWidget(btnOk);

    // Tab order Ok, Sim, Não; defineBotoes gives the focus in this same order.
    setTabOrder(btnOk, btnSim);
    setTabOrder(btnSim, btnNao);

    // These codes come back from exec(). The close box rejects with 0, which exibe treats as
    // false.
    connect(btnOk, &QPushButton::clicked, this, [this] { done(kResultadoOk); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(kResultadoSim); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(kResultadoNao); });
    // Only Sim and Não are filtered; there the '+' and '-' keys move the focus.
    btnSim->installEventFilter(this);
    btnNao->installEventFilter(this);

    // The design size is the floor that defineTexto grows from.
    setFixedSize(kLarguraDesign, kAlturaDesign);
}

QSize TfrmMensagemQX::moldura() const {
    // Title bar and borders; Qt knows them only once the window manager has
    // framed the window, so a dialog not yet shown counts its client area.
    return frameGeometry().size() - size();
}

void TfrmMensagemQX::defineTexto(const QString& texto) {
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Measured unwrapped first: each line's natural width decides whether the small layout
    // suffices.
    lblMsg->setWordWrap(false);
    lblMsg->setText(t);
    lblMsg->adjustSize();

    const QSize m = moldura();
    const QRect area = areaDaTela(this);
    const int larguraMax = std::min(area.width() - 2 * kFolgaTela, kLarguraMaxima);
    const int alturaMax = area.height() - 2 * kFolgaTela;
    // The text is too large when the label plus a button width and 12 px exceeds the width limit,
    // or the label plus two button heights and 32 px exceeds the height limit. Then the wrapping,
    // scrolling layout takes over.
    if (lblMsg->width() + btnSim->width() + 12 > larguraMax ||
        lblMsg->height() + 2 * btnSim->height() + 32 > alturaMax) {
        ajustaGrande(t);
        return;
    }
    // Sizes are compared as outer sizes, frame included, and the frame is taken off again at the
    // end. For example, a 400×60 label gives w = 487 and h = 131. Against the design 350×86 with
    // no frame yet, the dialog becomes 487 by 170 (131 + 39).
    int alturaExterna = height() + m.height();
    int larguraExterna = width() + m.width();
    const int h = lblMsg->height() + btnSim->height() + 32;
    if (h >= alturaExterna) alturaExterna = h + btnSim->height();
    const int w = lblMsg->width() + btnSim->width() + 12;
    if (w >= larguraExterna) larguraExterna = w;
    setFixedSize(larguraExterna - m.width(), alturaExterna - m.height());
}

void TfrmMensagemQX::ajustaGrande(const QString& t) {
    const QSize m = moldura();
    const QRect area = areaDaTela(this);
    // The width is always the largest allowed. For example, a 1920 px wide area gives min(1888,
    // 820) = 820; with no frame yet, the text column is 820 − 32 − 16 = 772.
    const int largura = std::min(area.width() - 2 * kFolgaTela, kLarguraMaxima) - m.width();
    const int alturaMax = area.height() - 2 * kFolgaTela - m.height();
    const int texto = largura - kEsquerda - kDireita;

    // Lines before the list (its count), the list, and what follows (the question).
    // The list runs from the first indented line to the last one: the lines
    // between them (a second list's heading) scroll with it.
    QStringList antes, lista, depois;
    const QStringList linhas = t.split(QLatin1Char('\n'));
    qsizetype primeira = -1, ultima = -1;
    // Finds the first and the last lines that start with two blanks; with none, primeira stays −1
    // and every line lands in antes.
    for (qsizetype i = 0; i < linhas.size(); ++i)
        if (linhas[i].startsWith(QLatin1String("  "))) {
            if (primeira < 0) primeira = i;
            ultima = i;
        }
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas[i];
        if (primeira < 0 || i < primeira) antes << l;
        else if (i > ultima) depois << l;
        else lista << (l.startsWith(QLatin1String("  ")) ? l.mid(2) : l);
    }
    // Built once per dialog. lblLista gets its parent when setWidget hands it to the scroll area.
    if (!areaLista) {
        areaLista = new QScrollArea(cxtbcntrl1);
        areaLista->setObjectName(QStringLiteral("areaLista"));
        areaLista->setFrameShape(QFrame::StyledPanel);
        areaLista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        areaLista->setWidgetResizable(true);
        lblLista = new QLabel;
        lblLista->setObjectName(QStringLiteral("lblLista"));
        lblLista->setTextFormat(Qt::PlainText);
        lblLista->setWordWrap(true);
        lblLista->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblLista->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lblLista->setFont(lblMsg->font());
        areaLista->setWidget(lblLista);
        lblRodape = new QLabel(cxtbcntrl1);
        lblRodape->setObjectName(QStringLiteral("lblRodape"));
        lblRodape->setTextFormat(Qt::PlainText);
        lblRodape->setWordWrap(true);
        lblRodape->setFont(lblMsg->font());
    }
    // A long text with no list scrolls whole when it does not fit.
    if (lista.isEmpty()) {
        lblMsg->setWordWrap(true);
        lblMsg->setText(antes.join(QLatin1Char('\n')));
        // A list-less text whose wrapped height, with the button row and twice kTopo, overflows is
        // moved whole into the scroll area, leaving antes empty.
        if (lblMsg->heightForWidth(texto) + kAlturaGrupo + 2 * kTopo > alturaMax) std::swap(antes, lista);
    }
    lblMsg->setWordWrap(true);
    lblMsg->setText(antes.join(QLatin1Char('\n')));
    lblMsg->setVisible(!antes.isEmpty());
    lblLista->setText(lista.join(QLatin1Char('\n')));
    areaLista->setVisible(!lista.isEmpty());
    lblRodape->setText(depois.join(QLatin1Char('\n')));
    lblRodape->setVisible(!depois.isEmpty());

    const int barra = areaLista->verticalScrollBar()->sizeHint().width();
    const int hAntes = antes.isEmpty() ? 0 : lblMsg->heightForWidth(texto);
    const int hDepois = depois.isEmpty() ? 0 : lblRodape->heightForWidth(texto);
    // The list wraps narrower to leave room for the vertical scroll bar.
    const int hLista = lista.isEmpty() ? 0 : lblLista->heightForWidth(texto - barra - 4) + 4;
    const int fixo = kTopo + hAntes + kEspaco + hDepois + kEspaco + kAlturaGrupo + kMargem;
    // The list gets its own height, capped by what the fixed parts leave. The cap is never below
    // five lines, so a squeezed screen still shows a usable list. For example, alturaMax 700 and
    // fixo 200 allow up to 500.
    const int hArea = std::min(hLista, std::max(alturaMax - fixo, 5 * lblLista->fontMetrics().lineSpacing()));
    // y moves only past visible parts, each followed by kEspaco; the dialog's height is the final
    // y plus the button row and margin.
    int y = kTopo;
    lblMsg->setGeometry(kEsquerda, y, texto, hAntes);
    if (hAntes) y += hAntes + kEspaco;
    areaLista->setGeometry(kEsquerda, y, texto, hArea);
    if (hArea) y += hArea + kEspaco;
    lblRodape->setGeometry(kEsquerda, y, texto, hDepois);
    if (hDepois) y += hDepois + kEspaco;
    setFixedSize(largura, y + kAlturaGrupo + kMargem);
}

void TfrmMensagemQX::defineBotoes(int tipo) {
    // Any other tipo leaves visibility as it is: all three buttons in a fresh dialog.
    if (tipo == 1) {
        btnSim->hide();
        btnNao->hide();
        btnOk->show();
    } else if (tipo == 2) {
        btnSim->show();
        btnNao->show();
        btnOk->hide();
    }
    // The focus starts on the first visible button in tab order.
    for (QPushButton* b : {btnOk, btnSim, btnNao}) {
        // isVisibleTo works before the dialog is shown, so this holds when called ahead of exec().
        if (b->isVisibleTo(this)) {
            b->setFocus();
            break;
        }
    }
}

void TfrmMensagemQX::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    cxtbcntrl1->setGeometry(rect());
    // Runs after every setFixedSize, so the frame fills the dialog and the button row follows its
    // bottom edge.
    grp1->setGeometry(kMargem, height() - kMargem - kAlturaGrupo, width() - 2 * kMargem, kAlturaGrupo);
}

QWidget* TfrmMensagemQX::vizinho(QWidget* de, bool proximo) const {
    for (QWidget* w = de;;) {
        w = proximo ? w->nextInFocusChain() : w->previousInFocusChain();
        // A full turn around the focus chain, or its end, means no candidate. Widgets of other
        // windows, hidden, disabled or not tab-focusable are skipped.
        if (!w || w == de) return nullptr;
        if (w->window() == this && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
}

bool TfrmMensagemQX::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (obj == btnSim || obj == btnNao)) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // The key code or the typed character each count, so keypad keys and layouts that produce
        // the sign are both caught.
        const bool mais = k->key() == Qt::Key_Plus || k->text() == QLatin1String("+");
        const bool menos = k->key() == Qt::Key_Minus || k->text() == QLatin1String("-");
        if (mais || menos) {
            if (QWidget* w = vizinho(static_cast<QWidget*>(obj), mais))
                w->setFocus(mais ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;  // the key does nothing else
        }
    }
    return QDialog::eventFilter(obj, e);
}

bool TfrmMensagemQX::exibe(const QString* titulo, const QString& texto, int tipo, bool naoPadrao) {
    // A fresh instance per message, freed on every way out.
    TfrmMensagemQX dlg(QApplication::activeWindow());
    if (titulo) dlg.setWindowTitle(*titulo);
    dlg.defineTexto(texto);
    dlg.defineBotoes(tipo);
    // Runs after defineBotoes, so it overrides the focus given there, and makes Enter decline.
    if (naoPadrao) {
        dlg.btnNao->setDefault(true);
        dlg.btnNao->setFocus();
    }
    // Placed after sizing, since the centring uses the final size.
    centraSobre(&dlg);
    const int r = dlg.exec();
    return r == kResultadoSim || r == kResultadoOk;
}

bool TfrmMensagemQX::Mensagem(const QString& texto, int tipo) { return exibe(nullptr, texto, tipo); }

bool TfrmMensagemQX::Mensagem(const QString& titulo, const QString& texto, int tipo) {
    return exibe(&titulo, texto, tipo);
}

// Always Sim and Não, with Não as default.
bool TfrmMensagemQX::Confirma(const QString& titulo, const QString& texto) { return exibe(&titulo, texto, 2, true); }

}  // namespace ui
