#include "ui/principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "engine/interrupcao.h"
#include "engine/restauracao.h"

#include "steps/catalogue.h"
#include "ui/fluxos.h"
#include "ui/umessage.h"
#include "ui/vcl.h"

namespace ui {

int vgb_FluxoEscolhido = 0;

namespace {

constexpr int kLargura = 526;
constexpr int kAltura = 329;

QString doMotor(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void TLabelClicavel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

TForm1::TForm1(const std::string& dirExe, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      DataModule1(dirExe),
      conv(*this, DataModule1) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Converte TORV"));
    setFont(fonteTahoma(-11));
    setFixedSize(kLargura, kAltura);
    criaControles();
    FormCreate();
    centraNaTela(this);

    frmFluxos = new TfrmFluxos(this);

    // Esc must close the window whichever control has the focus, also a memo
    // that would otherwise take the key: look at keys before any control does.
    qApp->installEventFilter(this);

    // Signals arrive on the engine's watcher thread: the window acts on them in its own.
    engine::instalaInterrupcao([this] {
        QMetaObject::invokeMethod(
            this, [this] { aoSinal(); }, Qt::QueuedConnection);
    });
}

TForm1::~TForm1() {
    engine::instalaInterrupcao({});
    qApp->removeEventFilter(this);
}

void TForm1::aoSinal() {
    if (!emExecucao_) {
        QCoreApplication::quit();
        return;
    }
    if (QWidget* m = QApplication::activeModalWidget()) m->close();
}

void TForm1::criaControles() {
    page1 = new QTabWidget(this);
    page1->setObjectName(QStringLiteral("page1"));
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->addWidget(page1);

    // Page "Principal": children in stacking order, later ones on top.
    pgPrincipal = new QWidget;
    pgPrincipal->setObjectName(QStringLiteral("pgPrincipal"));
    page1->addTab(pgPrincipal, QStringLiteral("Principal"));

    pbItem1 = new QProgressBar(pgPrincipal);
    pbItem1->setObjectName(QStringLiteral("pbItem1"));
    pbItem1->setGeometry(16, 172, 489, 21);
    pbItem1->setRange(0, 100 * kEscalaProgresso);
    pbItem1->setValue(0);
    pbItem1->setTextVisible(false);

    btnExec = new QPushButton(QStringLiteral("Executar"), pgPrincipal);
    btnExec->setObjectName(QStringLiteral("btnExec"));
    btnExec->setGeometry(220, 239, 75, 25);
    connect(btnExec, &QPushButton::clicked, this, [this] { btnExecClick(); });

    btnRestaurar = new QPushButton(QStringLiteral("Restaurar anterior"), pgPrincipal);
    btnRestaurar->setObjectName(QStringLiteral("btnRestaurar"));
    btnRestaurar->setGeometry(16, 239, 120, 25);
    btnRestaurar->setToolTip(QStringLiteral("Devolve o banco de dados à versão anterior à última conversão"));
    connect(btnRestaurar, &QPushButton::clicked, this, [this] { btnRestaurarClick(); });

    lblMenssagens = new QLabel(QStringLiteral("Mensagens"), pgPrincipal);
    lblMenssagens->setObjectName(QStringLiteral("lblMenssagens"));
    lblMenssagens->setFont(fonteTahoma(20, true));
    lblMenssagens->setTextFormat(Qt::PlainText);
    lblMenssagens->move(207, 136);
    lblMenssagens->adjustSize();

    tbExcecoes = new QFrame(pgPrincipal);
    tbExcecoes->setObjectName(QStringLiteral("tbExcecoes"));
    tbExcecoes->setFrameShape(QFrame::StyledPanel);
    tbExcecoes->setAutoFillBackground(true);  // it must hide what lies below it
    tbExcecoes->setGeometry(287, 8, 523, 294);

    cxmExce = new QPlainTextEdit(tbExcecoes);
    cxmExce->setObjectName(QStringLiteral("cxmExce"));
    cxmExce->setGeometry(0, 0, 523, 209);
    cxmExce->setReadOnly(true);
    cxmExce->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxmExce->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxmExce->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxmExce->setPlainText(QStringLiteral("cxmExce"));

    btnFecharExce = new QPushButton(QStringLiteral("Fechar"), tbExcecoes);
    btnFecharExce->setObjectName(QStringLiteral("btnFecharExce"));
    btnFecharExce->setGeometry(224, 239, 75, 25);
    connect(btnFecharExce, &QPushButton::clicked, this, [this] { btnFecharExceClick(); });

    lbl1Exce = new TLabelClicavel(QStringLiteral("Alertas forão encontrados ao executar. Clique aqui para visualizar!"),
                                  pgPrincipal);
    lbl1Exce->setObjectName(QStringLiteral("lbl1Exce"));
    lbl1Exce->setFont(fonteTahoma(16, true));
    lbl1Exce->setTextFormat(Qt::PlainText);
    QPalette vermelho = lbl1Exce->palette();
    vermelho.setColor(QPalette::WindowText, Qt::red);
    lbl1Exce->setPalette(vermelho);
    lbl1Exce->move(3, 22);
    lbl1Exce->adjustSize();
    connect(lbl1Exce, &TLabelClicavel::clicked, this, [this] { lbl1ExceClick(); });

    // Page "SQL em execução".
    pgSQLEXECUTION = new QWidget;
    pgSQLEXECUTION->setObjectName(QStringLiteral("pgSQLEXECUTION"));
    page1->addTab(pgSQLEXECUTION, QStringLiteral("SQL em execução"));
    cxm1 = new QPlainTextEdit(pgSQLEXECUTION);
    cxm1->setObjectName(QStringLiteral("cxm1"));
    cxm1->setLineWrapMode(QPlainTextEdit::NoWrap);
    cxm1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxm1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cxm1->setPlainText(QString());  // one empty line
    auto* sql = new QVBoxLayout(pgSQLEXECUTION);
    sql->setContentsMargins(0, 0, 0, 0);
    sql->addWidget(cxm1);

    // The designer left the second page active.
    page1->setCurrentWidget(pgSQLEXECUTION);
}

void TForm1::FormCreate() {
    conv.mensagens.clear();
    page1->setCurrentWidget(pgPrincipal);
    setWindowTitle(QStringLiteral("Converte TORV versão:") + QString::number(steps::kUltimaVersao));
    vgb_FluxoEscolhido = 0;
    conv.excecoes.reset();
    tbExcecoes->move(kEsquerdaEscondida, kTopoExcecoes);
    tbExcecoes->hide();
    lbl1Exce->hide();
}

void TForm1::exibeExcecoes(bool exibe) {
    if (exibe) {
        tbExcecoes->show();
        tbExcecoes->move(0, tbExcecoes->y());
        lbl1Exce->hide();
    } else {
        lbl1Exce->show();
        tbExcecoes->move(kEsquerdaEscondida, tbExcecoes->y());
        tbExcecoes->hide();
    }
}

void TForm1::lbl1ExceClick() { exibeExcecoes(true); }

void TForm1::btnFecharExceClick() { exibeExcecoes(false); }

void TForm1::btnExecClick() {
    // The window keeps processing input during a run: no second run inside
    // the first, and closing waits for the end (see closeEvent).
    if (emExecucao_) return;
    emExecucao_ = true;
    btnExec->setEnabled(false);

    QString erro;
    bool falhou = false;
    try {
        conv.btnExecClick();
    } catch (const engine::Interrompida& e) {
        // The process was asked to end: the status says where the run stopped.
        emExecucao_ = false;
        btnExec->setEnabled(true);
        std::cerr << "cvtorv: " << e.what() << std::endl;
        QCoreApplication::exit(1);
        return;
    } catch (const std::exception& e) {
        falhou = true;
        erro = QString::fromUtf8(e.what());
    } catch (...) {
        falhou = true;
        erro = QStringLiteral("Erro desconhecido.");
    }

    emExecucao_ = false;
    btnExec->setEnabled(true);
    if (falhou) QMessageBox::critical(this, QStringLiteral("CVTORV"), erro);
}

void TForm1::btnRestaurarClick() {
    if (emExecucao_) return;
    if (!mensagem("CVTORV",
                  "Devolver o banco de dados à versão anterior à última conversão?\rO banco atual fica guardado "
                  "ao lado dele (.desfeito).",
                  2))
        return;
    emExecucao_ = true;
    btnExec->setEnabled(false);
    btnRestaurar->setEnabled(false);
    QString erro;
    try {
        engine::restaura(DataModule1.dirExe, *this);
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    emExecucao_ = false;
    btnExec->setEnabled(true);
    btnRestaurar->setEnabled(true);
    if (!erro.isEmpty()) QMessageBox::critical(this, QStringLiteral("CVTORV"), erro);
}

bool TForm1::FormKeyDown(int key) {
    if (key != Qt::Key_Escape) return false;
    close();
    return true;
}

void TForm1::keyPressEvent(QKeyEvent* e) {
    if (FormKeyDown(e->key())) return;
    QWidget::keyPressEvent(e);
}

bool TForm1::eventFilter(QObject* obj, QEvent* e) {
    if (e->type() == QEvent::KeyPress && obj->isWidgetType() && static_cast<QWidget*>(obj)->window() == this) {
        if (FormKeyDown(static_cast<QKeyEvent*>(e)->key())) return true;
    }
    return QWidget::eventFilter(obj, e);
}

void TForm1::closeEvent(QCloseEvent* e) {
    if (emExecucao_) {
        // Tearing the window down under a run would free what the run is using.
        e->ignore();
        status("Aguarde o fim da conversão!");
        return;
    }
    conv.excecoes.reset();
    e->accept();
}

// --- engine::RunUi ----------------------------------------------------------

void TForm1::status(const std::string& texto) {
    lblMenssagens->setText(doMotor(texto));
    lblMenssagens->adjustSize();
}

void TForm1::progressMax(double max) {
    pbMax_ = max;
    // An empty range would turn the bar into a busy indicator: keep it empty instead.
    const long m = max > 0 ? std::lround(max * kEscalaProgresso) : 0;
    pbItem1->setRange(0, static_cast<int>(std::max(m, 1L)));
    pbItem1->setValue(0);
}

void TForm1::progressPos(double pos) {
    if (pbMax_ <= 0) {
        pbItem1->setValue(0);
        return;
    }
    const long v = std::lround(std::clamp(pos, 0.0, pbMax_) * kEscalaProgresso);
    pbItem1->setValue(static_cast<int>(std::min<long>(v, pbItem1->maximum())));
}

void TForm1::echo(const std::string& texto) {
    if (texto.empty()) return;
    QString t = doMotor(texto);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n'))) t.chop(1);

    // Added after the last line, like lines added to a memo; the caret follows
    // so that the newest statement is in view.
    QTextCursor c(cxm1->document());
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    c.insertText(t);
    c.movePosition(QTextCursor::StartOfBlock);
    cxm1->setTextCursor(c);
    cxm1->ensureCursorVisible();
}

int TForm1::echoLineCount() const { return cxm1->document()->blockCount(); }

void TForm1::processEvents() { QCoreApplication::processEvents(); }

bool TForm1::mensagem(const std::string& titulo, const std::string& texto, int tipo) {
    if (titulo.empty()) return TfrmMensagemQX::Mensagem(doMotor(texto), tipo);
    return TfrmMensagemQX::Mensagem(doMotor(titulo), doMotor(texto), tipo);
}

int TForm1::escolheFluxo() { return frmFluxos->escolhe(); }

void TForm1::escondeAlertas() { lbl1Exce->hide(); }

void TForm1::mostraAlertas(const std::vector<std::string>& linhas) {
    lbl1Exce->show();
    QStringList l;
    l.reserve(static_cast<qsizetype>(linhas.size()));
    for (const auto& s : linhas) l << doMotor(s);
    cxmExce->setPlainText(l.join(QLatin1Char('\n')));
}

void TForm1::avisoRegistro(const std::string& texto) {
    // Not modal: a log that cannot be written must not hold the run up.
    auto* m = new QMessageBox(QMessageBox::Warning, QStringLiteral("CVTORV"), QString::fromStdString(texto),
                              QMessageBox::Ok, this);
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setModal(false);
    m->show();
}

}  // namespace ui
