// The question of step 18: insert one of the three pre-registered production
// flows? The answer is left in vgb_FluxoEscolhido (ui/principal.h).
#pragma once

#include <QDialog>

class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace ui {

class TfrmFluxos : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFluxos(QWidget* parent = nullptr);

    // Every showing starts from the question with nothing chosen and
    // vgb_FluxoEscolhido at 0, so a later run never repeats an old choice
    // unasked. Shows the dialog modally; returns vgb_FluxoEscolhido.
    int escolhe();
    void reinicia();

    // Index of the selected item of rgFluxos, -1 when none.
    int itemSelecionado() const;

    void btnSimClick();
    void btnNaoClick();
    void rgFluxosPropertiesChange();
    void btnInsertClick();

    QFrame* tb1 = nullptr;
    QLabel* lbl1 = nullptr;
    QPushButton* btnSim = nullptr;
    QPushButton* btnNao = nullptr;
    QGroupBox* rgFluxos = nullptr;
    QRadioButton* itens[3] = {};
    QButtonGroup* grupoFluxos = nullptr;
    QPushButton* btnInsert = nullptr;

protected:
    void resizeEvent(QResizeEvent* e) override;
};

}  // namespace ui
