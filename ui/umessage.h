// The tool's own modal message box: one bold text, "Ok" or "Sim"/"Não",
// grown to fit the text, but never past the screen: a text too large wraps,
// and the lines of its list (those starting with two blanks) scroll between
// the lines before them (the count) and after them (the question).
#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace ui {

class TfrmMensagemQX : public QDialog {
    Q_OBJECT
public:
    // tipo 1: "Ok"; 2: "Sim" and "Não"; anything else: all three.
    // True when closed by "Sim" or "Ok"; false by "Não" or the close box.
    static bool Mensagem(const QString& texto, int tipo);
    static bool Mensagem(const QString& titulo, const QString& texto, int tipo);
    // A question whose "Sim" goes ahead at a risk: "Não" has the focus, so
    // Enter declines.
    static bool Confirma(const QString& titulo, const QString& texto);

    explicit TfrmMensagemQX(QWidget* parent = nullptr);

    void defineTexto(const QString& texto);  // label text and the dialog's growth
    void defineBotoes(int tipo);

    QFrame* cxtbcntrl1 = nullptr;
    QLabel* lblMsg = nullptr;
    QWidget* grp1 = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    // Only for a text too large for the screen: the list and what follows it.
    QScrollArea* areaLista = nullptr;
    QLabel* lblLista = nullptr;
    QLabel* lblRodape = nullptr;

    static constexpr int kLarguraDesign = 350;
    static constexpr int kAlturaDesign = 86;
    static constexpr int kResultadoOk = 1;
    static constexpr int kResultadoSim = 6;
    static constexpr int kResultadoNao = 7;
    static constexpr int kLarguraMaxima = 820;  // outer width a large text wraps to, at most

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    static bool exibe(const QString* titulo, const QString& texto, int tipo, bool naoPadrao = false);
    void ajustaGrande(const QString& texto);
    QWidget* vizinho(QWidget* de, bool proximo) const;
    QSize moldura() const;
};

}  // namespace ui
