// The main window: "Executar", status, progress, statements and alerts.
#include "ui/principal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include "engine/ajustes/pasta_torv.h"
#include "engine/conferencia/relato.h"
#include "engine/execucao/interrupcao.h"
#include "engine/modos/restauracao.h"

#include "steps/catalogue.h"
#include "ui/fluxos.h"
#include "ui/situacao.h"
#include "ui/umessage.h"
#include "ui/vcl.h"

namespace ui {

int vgb_FluxoEscolhido = 0;

namespace {

constexpr int kLargura = 526;
constexpr int kAltura = 329;
constexpr int kEsquerdaStatus = 207;  // where the status label was designed
constexpr int kMargemStatus = 8;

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
    // No folder yet: nothing to run until one is chosen (see comecaEm).
    if (dirExe.empty()) {
        btnExec->setEnabled(false);
        btnVerificar->setEnabled(false);
    }
    connect(lblSituacao, &TSituacao::lida, this, [this] { habilitaRestaurar(); });
    lblSituacao->le(dirExe);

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
    if (interrompida_) {
        QCoreApplication::exit(1);
        return;
    }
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

    // Right of "Executar", as "Restaurar anterior" is left of it; below the
    // alert panel, which covers the page when open.
    btnVerificar = new QPushButton(QStringLiteral("Verificar esquema"), pgPrincipal);
    btnVerificar->setObjectName(QStringLiteral("btnVerificar"));
    btnVerificar->setGeometry(385, 239, 120, 25);
    btnVerificar->setToolTip(
        QStringLiteral("Compara o banco de dados com o esquema da versão gravada nele, sem alterar nada"));
    connect(btnVerificar, &QPushButton::clicked, this, [this] { btnVerificarClick(); });

    lblMenssagens = new QLabel(QStringLiteral("Mensagens"), pgPrincipal);
    lblMenssagens->setObjectName(QStringLiteral("lblMenssagens"));
    lblMenssagens->setFont(fonteTahoma(20, true));
    lblMenssagens->setTextFormat(Qt::PlainText);
    lblMenssagens->move(kEsquerdaStatus, 136);
    lblMenssagens->adjustSize();

    // Above the status: the folder, the database and its stored version.
    lblSituacao = new TSituacao(pgPrincipal);
    lblSituacao->setGeometry(16, 56, 489, 3 * lblSituacao->fontMetrics().lineSpacing() + 2);

    // Below the bar: the step, its time and rows while a statement runs long.
    lblAndamento = new QLabel(pgPrincipal);
    lblAndamento->setObjectName(QStringLiteral("lblAndamento"));
    lblAndamento->setTextFormat(Qt::PlainText);
    lblAndamento->setGeometry(16, 198, 489, 18);

    tbExcecoes = new QFrame(pgPrincipal);
    tbExcecoes->setObjectName(QStringLiteral("tbExcecoes"));
    tbExcecoes->setFrameShape(QFrame::StyledPanel);
    tbExcecoes->setAutoFillBackground(true);  // it must hide what lies below it
    tbExcecoes->setGeometry(287, 8, 523, 294);

    cxmExce = new QPlainTextEdit(tbExcecoes);
    cxmExce->setObjectName(QStringLiteral("cxmExce"));
    cxmExce->setGeometry(0, 0, 523, 209);
    cxmExce->setReadOnly(true);
    // Long alerts wrap at the panel's edge: each is read whole without scrolling sideways.
    cxmExce->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    cxmExce->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    cxmExce->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

void TForm1::comecaEm(const std::optional<std::string>& dir, const std::string& dirExe) {
    const engine::PastaTorv p = engine::achaPasta(dir, dirExe);
    if (!p.dir.empty()) {
        definePasta(p.dir, p.origem == engine::PastaTorv::Origem::Opcao);
        return;
    }
    btnExec->setEnabled(false);
    btnVerificar->setEnabled(false);
    lblSituacao->le("");
    QTimer::singleShot(0, this, [this] { pedePasta(); });
}

void TForm1::definePasta(const std::string& dir, bool lembrar) {
    DataModule1.dirExe = engine::comSeparador(dir);
    btnExec->setEnabled(!emExecucao_);
    btnVerificar->setEnabled(!emExecucao_);
    lblSituacao->le(DataModule1.dirExe);
    habilitaRestaurar();
    if (!lembrar) return;
    const std::string erro = engine::lembraPasta(DataModule1.dirExe);
    if (!erro.empty()) {
        std::cerr << "cvtorv: " << erro << std::endl;
        auto* m = new QMessageBox(QMessageBox::Warning, QStringLiteral("CVTORV"), doMotor(erro), QMessageBox::Ok, this);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->setModal(false);
        m->show();
    }
}

bool TForm1::pedePasta() {
    status("Escolha a pasta do TORV");
    for (;;) {
        QFileDialog d(this, QStringLiteral("Escolha a pasta do TORV: a que contém ToRv.ini e QXPLENUC.FDB"));
        d.setObjectName(QStringLiteral("dlgPasta"));
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) {
            // "Executar" asks again; nothing runs without a folder.
            btnExec->setEnabled(true);
            status("Nenhuma pasta escolhida");
            return false;
        }
        const std::string dir = engine::comSeparador(d.selectedFiles().first().toStdString());
        if (engine::temConfiguracao(dir)) {
            definePasta(dir, true);
            status("Mensagens");
            return true;
        }
        QMessageBox::warning(this, QStringLiteral("CVTORV"),
                             doMotor("A pasta " + dir + " não contém ToRv.ini. Escolha a pasta do TORV."));
    }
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
    if (DataModule1.dirExe.empty() && !pedePasta()) return;
    emExecucao_ = true;
    btnExec->setEnabled(false);
    btnRestaurar->setEnabled(false);
    btnVerificar->setEnabled(false);
    // The folder's state is read on an attachment of its own: never beside the run's.
    lblSituacao->esperaLeitura();

    lblAndamento->clear();
    QString erro;
    bool falhou = false;
    try {
        conv.btnExecClick();
    } catch (const engine::Interrompida& e) {
        encerraInterrompida(e.what());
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
    btnVerificar->setEnabled(true);
    lblSituacao->le(DataModule1.dirExe);  // the version the run left, or why it cannot be read
    if (falhou) mostraErro(erro);
}

void TForm1::encerraInterrompida(const char* porque) {
    // The status says where the run stopped, for a moment, then the process
    // ends with 1 (at once when closed).
    emExecucao_ = false;
    interrompida_ = true;
    std::cerr << "cvtorv: " << porque << std::endl;
    qApp->setQuitOnLastWindowClosed(false);
    QTimer::singleShot(kMostraInterrupcaoMs, qApp, [] { QCoreApplication::exit(1); });
}

void TForm1::habilitaRestaurar() {
    const engine::Situacao& s = lblSituacao->atual();
    const bool ha = !lblSituacao->lendo() && !s.restauravel.empty();
    btnRestaurar->setEnabled(ha && !emExecucao_ && !interrompida_);
    btnRestaurar->setToolTip(
        ha ? doMotor("Devolve " + s.banco + " à versão anterior à última conversão, de " + s.restauravel)
           : QStringLiteral("Não há versão anterior a restaurar (nenhum arquivo .anterior nem "
                            ".fbk ao lado do banco de dados)"));
}

void TForm1::mostraErro(const QString& erro) {
    QMessageBox caixa(QMessageBox::Critical, QStringLiteral("CVTORV"), erro, QMessageBox::Ok, this);
    caixa.button(QMessageBox::Ok)->setText(QStringLiteral("Ok"));  // as in the tool's own boxes
    caixa.exec();
}

void TForm1::btnRestaurarClick() {
    if (emExecucao_ || DataModule1.dirExe.empty()) return;
    lblSituacao->esperaLeitura();
    // What is there now, not what was there when the folder was read.
    const std::string banco = lblSituacao->atual().banco;
    const std::string origem = banco.empty() ? std::string() : engine::aRestaurar(banco);
    if (origem.empty()) {
        lblSituacao->le(DataModule1.dirExe);
        return;
    }
    const bool deBackup = !origem.ends_with(".anterior");
    // Putting a file back undoes an upgrade: Enter alone must not do it.
    if (!TfrmMensagemQX::Confirma(
            QStringLiteral("CVTORV"),
            doMotor("Devolver o banco de dados à versão anterior à última conversão?\r" +
                    (deBackup ? "A cópia de segurança " + origem + "\rserá restaurada no lugar de " + banco
                              : "O arquivo " + origem + "\rsubstituirá " + banco) +
                    ".\rO banco de dados atual fica guardado ao lado dele (.desfeito).")))
        return;
    QString erro;
    if (!avulsa([&] { engine::restaura(DataModule1.dirExe, *this, origem); },
                "Restauração interrompida; nada foi alterado.", "restauração interrompida; nada foi alterado", erro))
        return;
    lblSituacao->le(DataModule1.dirExe);
    if (!erro.isEmpty()) mostraErro(erro);
}

void TForm1::btnVerificarClick() {
    // Read only, but never beside a run or a restore: one thing at a time.
    if (emExecucao_ || DataModule1.dirExe.empty()) return;
    QString erro;
    if (!avulsa([&] { engine::conferencia::relata(*this, DataModule1); },
                "Verificação interrompida; nada foi alterado.", "verificação interrompida; nada foi alterado", erro))
        return;
    habilitaRestaurar();
    if (!erro.isEmpty()) {
        status("Esquema não verificado.");
        mostraErro(erro);
    }
}

bool TForm1::avulsa(const std::function<void()>& f, const char* interrompida, const char* porque, QString& erro) {
    emExecucao_ = true;
    btnExec->setEnabled(false);
    btnRestaurar->setEnabled(false);
    btnVerificar->setEnabled(false);
    try {
        f();
    } catch (const engine::Interrompida&) {
        status(interrompida);
        encerraInterrompida(porque);
        return false;
    } catch (const std::exception& e) {
        erro = QString::fromUtf8(e.what());
    }
    emExecucao_ = false;
    btnExec->setEnabled(true);
    btnVerificar->setEnabled(true);
    return true;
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
    if (interrompida_) {
        e->accept();
        QCoreApplication::exit(1);
        return;
    }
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

void TForm1::mostraElidido(QLabel* l, const QString& texto, int largura) {
    // A text too long (a path) loses its middle; the whole of it is the tooltip (and in the log).
    const QFontMetrics fm(l->font());
    const bool cabe = fm.horizontalAdvance(texto) <= largura;
    l->setText(cabe ? texto : fm.elidedText(texto, Qt::ElideMiddle, largura));
    l->setToolTip(cabe ? QString() : texto);
}

void TForm1::status(const std::string& texto) {
    const int pagina = pgPrincipal->width() > kEsquerdaEscondida / 2 ? pgPrincipal->width() : kLargura - 6;
    mostraElidido(lblMenssagens, doMotor(texto), pagina - 2 * kMargemStatus);
    lblMenssagens->adjustSize();
    // Where it was designed, unless the text would run past the page's edge.
    const int x = std::max(kMargemStatus, std::min(kEsquerdaStatus, pagina - kMargemStatus - lblMenssagens->width()));
    lblMenssagens->move(x, lblMenssagens->y());
}

void TForm1::progressMax(double max) {
    pbMax_ = max;
    aguardando_ = semContagem_ = false;
    // An empty range would turn the bar into a busy indicator: keep it empty instead.
    const long m = max > 0 ? std::lround(max * kEscalaProgresso) : 0;
    pbItem1->setRange(0, static_cast<int>(std::max(m, 1L)));
    pbItem1->setValue(0);
}

void TForm1::progressPos(double pos) {
    pbPos_ = pos;
    semContagem_ = false;  // the run moved on: the long statement is over
    atualizaBarra();
}

void TForm1::atualizaBarra() {
    if (aguardando_ || semContagem_) {
        // A busy bar: the run is alive, how far it has come is not known.
        pbItem1->setRange(0, 0);
        return;
    }
    if (pbItem1->maximum() == 0) {
        const long m = pbMax_ > 0 ? std::lround(pbMax_ * kEscalaProgresso) : 0;
        pbItem1->setRange(0, static_cast<int>(std::max(m, 1L)));
    }
    mostraPosicao(pbPos_);
}

void TForm1::mostraPosicao(double pos) {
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

bool TForm1::confirma(engine::Pergunta, const std::string& texto) {
    return TfrmMensagemQX::Confirma(QStringLiteral("CVTORV"), doMotor(texto));
}

void TForm1::andamentoPasso(const engine::AndamentoPasso& a) {
    mostraElidido(lblAndamento, doMotor(engine::descreve(a)), lblAndamento->width());
    // With rows counted the bar moves within the share of the step under way;
    // without (a lock wait, a statement the server does not count) it is busy.
    const bool conta = a.feitas && a.total && *a.feitas > 0 && *a.total > 0 && pbMax_ > 0;
    semContagem_ = !conta;
    atualizaBarra();
    if (conta && !aguardando_) {
        const double fracao = std::clamp(double(*a.feitas) / double(*a.total), 0.0, 1.0);
        mostraPosicao(std::min(pbPos_ + fracao, pbMax_));
    }
}

void TForm1::passoAplicado(int, int, int, double) {
    lblAndamento->clear();
    semContagem_ = false;
    atualizaBarra();
}

void TForm1::aguardaBloqueio(bool aguardando) {
    aguardando_ = aguardando;
    atualizaBarra();
}

void TForm1::registroFora(const std::string& caminho) {
    // Said once per run, without holding it up.
    auto* m = new QMessageBox(
        QMessageBox::Information, QStringLiteral("CVTORV"),
        doMotor("A pasta de ToRv.ini não pode ser gravada: o registro desta execução vai para " + caminho),
        QMessageBox::Ok, this);
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setModal(false);
    m->show();
}

void TForm1::avisoRegistro(const std::string& texto) {
    // Not modal: a log that cannot be written must not hold the run up.
    auto* m = new QMessageBox(QMessageBox::Warning, QStringLiteral("CVTORV"), QString::fromStdString(texto),
                              QMessageBox::Ok, this);
    m->button(QMessageBox::Ok)->setText(QStringLiteral("Ok"));
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->setModal(false);
    m->show();
}

}  // namespace ui
