#include "ui/umessage.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "ui/vcl.h"

namespace ui {

namespace {

constexpr int kMargem = 3;  // grp1 keeps this distance to the dialog's edges
constexpr int kAlturaGrupo = 46;

QPushButton* botao(const QString& texto, const char* nome, QWidget* pai) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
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

    setTabOrder(btnOk, btnSim);
    setTabOrder(btnSim, btnNao);

    connect(btnOk, &QPushButton::clicked, this, [this] { done(kResultadoOk); });
    connect(btnSim, &QPushButton::clicked, this, [this] { done(kResultadoSim); });
    connect(btnNao, &QPushButton::clicked, this, [this] { done(kResultadoNao); });
    btnSim->installEventFilter(this);
    btnNao->installEventFilter(this);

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
    lblMsg->setText(t);
    lblMsg->adjustSize();

    const QSize m = moldura();
    int alturaExterna = height() + m.height();
    int larguraExterna = width() + m.width();
    const int h = lblMsg->height() + btnSim->height() + 32;
    if (h >= alturaExterna) alturaExterna = h + btnSim->height();
    const int w = lblMsg->width() + btnSim->width() + 12;
    if (w >= larguraExterna) larguraExterna = w;
    setFixedSize(larguraExterna - m.width(), alturaExterna - m.height());
}

void TfrmMensagemQX::defineBotoes(int tipo) {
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
        if (b->isVisibleTo(this)) {
            b->setFocus();
            break;
        }
    }
}

void TfrmMensagemQX::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    cxtbcntrl1->setGeometry(rect());
    grp1->setGeometry(kMargem, height() - kMargem - kAlturaGrupo, width() - 2 * kMargem, kAlturaGrupo);
}

QWidget* TfrmMensagemQX::vizinho(QWidget* de, bool proximo) const {
    for (QWidget* w = de;;) {
        w = proximo ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == de) return nullptr;
        if (w->window() == this && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    }
}

bool TfrmMensagemQX::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::KeyPress && (obj == btnSim || obj == btnNao)) {
        const auto* k = static_cast<QKeyEvent*>(e);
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

bool TfrmMensagemQX::exibe(const QString* titulo, const QString& texto, int tipo) {
    // A fresh instance per message, freed on every way out.
    TfrmMensagemQX dlg(QApplication::activeWindow());
    if (titulo) dlg.setWindowTitle(*titulo);
    dlg.defineTexto(texto);
    dlg.defineBotoes(tipo);
    centraNaTela(&dlg);
    const int r = dlg.exec();
    return r == kResultadoSim || r == kResultadoOk;
}

bool TfrmMensagemQX::Mensagem(const QString& texto, int tipo) { return exibe(nullptr, texto, tipo); }

bool TfrmMensagemQX::Mensagem(const QString& titulo, const QString& texto, int tipo) {
    return exibe(&titulo, texto, tipo);
}

}  // namespace ui
