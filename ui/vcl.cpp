// Fonts and window placement shared by the window and the dialogs.
#include "ui/vcl.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace ui {

QFont fonteTahoma(int altura, bool negrito) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    // A negative height is its pixel size. A positive one is divided by 1.207 and rounded, so 13
    // gives 11. Zero or a tiny result becomes 1 px.
    const int px = altura < 0 ? -altura : static_cast<int>(std::lround(altura / 1.207));
    f.setPixelSize(px > 0 ? px : 1);
    f.setBold(negrito);
    return f;
}

void centraNaTela(QWidget* w) {
    const QScreen* tela = QGuiApplication::primaryScreen();
    // With no primary screen the widget stays where it is.
    if (!tela) return;
    const QRect area = tela->availableGeometry();
    w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

QRect areaDaTela(const QWidget* w) {
    // Uses the owner window's screen, since a dialog not yet shown may have none of its own. With
    // no screen at all, a fixed 1024×768 rectangle stands in.
    const QWidget* ref = w && w->parentWidget() ? w->parentWidget()->window() : w;
    const QScreen* tela = ref && ref->screen() ? ref->screen() : QGuiApplication::primaryScreen();
    return tela ? tela->availableGeometry() : QRect(0, 0, 1024, 768);
}

void centraSobre(QWidget* w) {
    const QRect area = areaDaTela(w);
    QWidget* dono = w->parentWidget() ? w->parentWidget()->window() : QApplication::activeWindow();
    // A widget cannot be centred over itself; it falls back to the screen area.
    if (dono == w) dono = nullptr;
    const QRect sobre = dono && dono->isVisible() ? dono->frameGeometry() : area;
    const QSize moldura = w->frameGeometry().size() - w->size();
    int x = sobre.x() + (sobre.width() - w->width() - moldura.width()) / 2;
    int y = sobre.y() + (sobre.height() - w->height() - moldura.height()) / 2;
    // right()+1 because QRect's right edge is inclusive. The max keeps the bounds ordered for
    // std::clamp when the window is larger than the area, pinning it to the left or top edge.
    x = std::clamp(x, area.left(), std::max(area.left(), area.right() + 1 - w->width() - moldura.width()));
    y = std::clamp(y, area.top(), std::max(area.top(), area.bottom() + 1 - w->height() - moldura.height()));
    w->move(x, y);
}

}  // namespace ui
