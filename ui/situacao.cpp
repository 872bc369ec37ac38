// The main window's lines about its folder, database and version.
#include "ui/situacao.h"

#include <QEventLoop>
#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringList>

#include "steps/catalogue.h"

namespace ui {

namespace {

// Converts with the string's explicit byte length, so the conversion does not stop at a null byte
// inside it.
QString doMotor(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// An error's lines on one line: the label has room for one.
QString numaLinha(const std::string& s) {
    // "\r\n" goes first so a CRLF line end becomes one blank, not two. Lone '\r' and '\n' follow.
    // simplified() then folds runs of blanks and trims the ends, so "a\r\n\r\nb " becomes "a b".
    QString t = doMotor(s);
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t.simplified();
}

// The checks run in order of precedence: a read error, then a missing database, then foraDeUso,
// then an unread version. Only after these is the stored number compared with
// steps::kUltimaVersao. For example, with ultima 12 and v 9, faltam is 3 and the text is "9 (3
// passos a aplicar, até a 12)"; v 11 takes the singular "passo".
QString versao(const engine::Situacao& s) {
    const int ultima = steps::kUltimaVersao;
    if (!s.erro.empty()) return QStringLiteral("não foi possível ler o banco de dados: ") + numaLinha(s.erro);
    if (!s.existe) return QStringLiteral("o banco de dados ainda não existe (\"Executar\" o cria)");
    if (!s.foraDeUso.empty()) return QStringLiteral("fora de uso: ") + numaLinha(s.foraDeUso);
    if (!s.versao) return QStringLiteral("não lida");
    const int v = *s.versao;
    if (v == ultima) return QString::number(v) + QStringLiteral(" (convertido, nada a aplicar)");
    if (v > ultima)
        return QString::number(v) + QStringLiteral(" (mais nova que a deste programa, ") + QString::number(ultima) +
               QStringLiteral(")");
    const int faltam = ultima - v;
    return QString::number(v) + QStringLiteral(" (") + QString::number(faltam) +
           (faltam == 1 ? QStringLiteral(" passo a aplicar, até a ") : QStringLiteral(" passos a aplicar, até a ")) +
           QString::number(ultima) + QStringLiteral(")");
}

}  // namespace

TSituacao::TSituacao(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("lblSituacao"));
    // Plain text, so a path or error holding '<' is never read as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextInteractionFlags(Qt::TextSelectableByMouse);  // a path may be copied from here
    // An empty Situacao has no pasta, so the label says no folder was chosen until le() is called.
    setText(texto({}));
}

TSituacao::~TSituacao() {
    // A std::thread still joinable when destroyed calls std::terminate, so a reading under way is
    // waited for here.
    if (leitor_.joinable()) leitor_.join();
}

QString TSituacao::textoLendo(const std::string& dirExe) {
    return QStringLiteral("Pasta: ") + doMotor(dirExe) + QStringLiteral("\nBanco de dados: lendo ToRv.ini…");
}

QString TSituacao::texto(const engine::Situacao& s) {
    if (s.pasta.empty()) return QStringLiteral("Pasta: nenhuma escolhida");
    QString t = QStringLiteral("Pasta: ") + doMotor(s.pasta) + QLatin1Char('\n');
    // An empty banco means ToRv.ini gave no database; s.erro carries the reason. An empty servidor
    // means the embedded engine.
    if (s.banco.empty()) return t + QStringLiteral("ToRv.ini não pôde ser lido: ") + numaLinha(s.erro);
    t += QStringLiteral("Banco de dados: ") + doMotor(s.banco) +
         (s.servidor.empty() ? QStringLiteral(" (motor embutido)")
                             : QStringLiteral(" (servidor ") + doMotor(s.servidor) + QLatin1Char(')'));
    return t + QStringLiteral("\nVersão gravada: ") + versao(s);
}

void TSituacao::le(const std::string& dirExe) {
    // The newest folder is always kept. While a reading runs, only deNovo_ is set, so several
    // requests made during one reading collapse into one more reading of the last folder given.
    dir_ = dirExe;
    if (lendo_) {
        deNovo_ = true;
        return;
    }
    inicia();
}

void TSituacao::inicia() {
    // Reached again from termina: the earlier thread has already posted its result and is ending,
    // so this join waits only briefly.
    if (leitor_.joinable()) leitor_.join();  // it has already handed its reading over
    deNovo_ = false;
    // With no folder there is no thread. The empty state is shown and lida is emitted at once,
    // before this call returns.
    if (dir_.empty()) {
        atual_ = {};
        mostra(texto(atual_));
        emit lida();
        return;
    }
    lendo_ = true;
    mostra(textoLendo(dir_));
    // The folder is captured by value, so later changes to dir_ do not touch the running read. The
    // result comes back through a queued call, so termina runs on the widget's thread.
    leitor_ = std::thread([this, dir = dir_] {
        const engine::Situacao s = engine::leSituacao(dir);
        QMetaObject::invokeMethod(
            this, [this, s] { termina(s); }, Qt::QueuedConnection);
    });
}

void TSituacao::termina(const engine::Situacao& s) {
    // A request arrived meanwhile, so this result is dropped and the latest folder is read. lida
    // is emitted only for the reading that stands.
    if (deNovo_) {
        lendo_ = false;
        inicia();
        return;
    }
    // atual_ is set before lendo_ drops and lida is emitted, so whoever wakes on lida reads the
    // new state.
    atual_ = s;
    lendo_ = false;
    mostra(texto(s));
    emit lida();
}

void TSituacao::esperaLeitura() {
    if (!lendo_) return;
    // The local loop processes events, the queued termina among them, until lida ends it.
    QEventLoop espera;
    connect(this, &TSituacao::lida, &espera, &QEventLoop::quit);
    if (lendo_) espera.exec();
}

void TSituacao::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    // Re-elides from the full text kept in linhas_, not from what is shown.
    mostra(linhas_);
}

void TSituacao::mostra(const QString& linhas) {
    linhas_ = linhas;
    // A line too long (a path) loses its middle; the whole text is the tooltip.
    const QFontMetrics fm(font());
    // Before layout the width can be 0; at least 1 keeps elidedText from getting a non-positive
    // width.
    const int largura = width() > 0 ? width() : 1;
    QStringList vistas;
    bool cortou = false;
    for (const QString& l : linhas.split(QLatin1Char('\n'))) {
        if (fm.horizontalAdvance(l) <= largura) {
            vistas << l;
            continue;
        }
        vistas << fm.elidedText(l, Qt::ElideMiddle, largura);
        cortou = true;
    }
    setText(vistas.join(QLatin1Char('\n')));
    // The tooltip is cleared when nothing was cut, so an earlier full text does not linger.
    setToolTip(cortou ? linhas : QString());
}

}  // namespace ui
