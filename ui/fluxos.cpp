// The question of step 18: which pre-registered production flow.
#include "ui/fluxos.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/principal.h"
#include "ui/vcl.h"

namespace ui {

// Asks whether to insert one of three pre-registered flows and leaves the answer in the shared
// vgb_FluxoEscolhido. escolhe resets the dialog, centres it and runs it modally. "Sim" reveals the
// three exclusive radio buttons. Checking one shows "Inserir", which stores the 1-based choice and
// accepts. "Não" rejects and leaves the 0 that reinicia set.
TfrmFluxos::TfrmFluxos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmFluxos"));
    setWindowTitle(QStringLiteral("CVTORV"));
    setFont(fonteTahoma(-11));
    setFixedSize(401, 165);

    tb1 = new QFrame(this);
    tb1->setObjectName(QStringLiteral("tb1"));
    tb1->setFrameShape(QFrame::StyledPanel);

    lbl1 = new QLabel(QStringLiteral("DESEJA INSERIR UM FLUXO PRÉ-CADASTRADO?"), tb1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    lbl1->setFont(fonteTahoma(15, true));
    lbl1->setTextFormat(Qt::PlainText);
    lbl1->move(48, 16);
    lbl1->adjustSize();

    rgFluxos = new QGroupBox(tb1);
    rgFluxos->setObjectName(QStringLiteral("rgFluxos"));
    rgFluxos->setGeometry(48, 72, 296, 41);
    // Button ids 0..2 equal the indexes into itens, so checkedId serves directly as an index, and
    // is -1 while nothing is checked.
    grupoFluxos = new QButtonGroup(this);
    grupoFluxos->setExclusive(true);
    auto* colunas = new QGridLayout(rgFluxos);  // one row, three columns
    colunas->setContentsMargins(8, 2, 8, 2);
    for (int i = 0; i < 3; ++i) {
        itens[i] = new QRadioButton(QStringLiteral("Fluxo %1").arg(i + 1), rgFluxos);
        itens[i]->setObjectName(QStringLiteral("rgFluxos_%1").arg(i));
        grupoFluxos->addButton(itens[i], i);
        colunas->addWidget(itens[i], 0, i);
    }
    rgFluxos->hide();

    btnSim = new QPushButton(QStringLiteral("Sim"), tb1);
    btnSim->setObjectName(QStringLiteral("btnSim"));
    btnSim->setGeometry(188, 41, 75, 25);
    btnNao = new QPushButton(QStringLiteral("Não"), tb1);
    btnNao->setObjectName(QStringLiteral("btnNao"));
    btnNao->setGeometry(269, 41, 75, 25);
    btnInsert = new QPushButton(QStringLiteral("Inserir"), tb1);
    btnInsert->setObjectName(QStringLiteral("btnInsert"));
    btnInsert->setGeometry(269, 119, 75, 25);
    btnInsert->hide();

    setTabOrder(itens[0], itens[1]);
    setTabOrder(itens[1], itens[2]);
    setTabOrder(itens[2], btnSim);
    setTabOrder(btnSim, btnNao);
    setTabOrder(btnNao, btnInsert);

    connect(btnSim, &QPushButton::clicked, this, [this] { btnSimClick(); });
    connect(btnNao, &QPushButton::clicked, this, [this] { btnNaoClick(); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { btnInsertClick(); });
    // Only a check shows "Inserir". The unchecks that reinicia causes, and the uncheck of the old
    // button when the choice moves, are ignored, so the button stays hidden after a reset.
    connect(grupoFluxos, &QButtonGroup::idToggled, this, [this](int, bool marcado) {
        if (marcado) rgFluxosPropertiesChange();
    });
}

void TfrmFluxos::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The panel always covers the whole dialog; with the fixed size this happens on the first
    // showing.
    tb1->setGeometry(rect());
}

int TfrmFluxos::itemSelecionado() const { return grupoFluxos->checkedId(); }

void TfrmFluxos::reinicia() {
    // An exclusive group does not let its checked button go.
    grupoFluxos->setExclusive(false);
    for (QRadioButton* r : itens) r->setChecked(false);
    grupoFluxos->setExclusive(true);
    rgFluxos->hide();
    btnInsert->hide();
    btnSim->setFocus();
    vgb_FluxoEscolhido = 0;
}

int TfrmFluxos::escolhe() {
    // The reset comes before exec, so the return value is 0 unless "Inserir" runs during this
    // showing.
    reinicia();
    centraSobre(this);
    exec();
    return vgb_FluxoEscolhido;
}

void TfrmFluxos::btnSimClick() {
    rgFluxos->show();
    const int i = itemSelecionado();
    // Focus goes to the checked item when "Sim" is pressed again, or to the first item when none
    // is checked (-1).
    itens[i >= 0 ? i : 0]->setFocus();
}

void TfrmFluxos::rgFluxosPropertiesChange() { btnInsert->show(); }

void TfrmFluxos::btnInsertClick() {
    const int i = itemSelecionado();
    if (i < 0) return;  // not reachable: the button shows only after a selection
    // "Fluxo 2" has id 1 and is stored as 2, which keeps 0 free to mean no flow.
    vgb_FluxoEscolhido = i + 1;
    accept();
}

void TfrmFluxos::btnNaoClick() { reject(); }

}  // namespace ui
