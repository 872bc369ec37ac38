#include "ui/vcl.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ui {

QFont fonteTahoma(int altura, bool negrito) {
    QFont f(QStringLiteral("Tahoma"));
    f.setStyleHint(QFont::SansSerif);
    const int px = altura < 0 ? -altura : static_cast<int>(std::lround(altura / 1.207));
    f.setPixelSize(px > 0 ? px : 1);
    f.setBold(negrito);
    return f;
}

void centraNaTela(QWidget* w) {
    const QScreen* tela = QGuiApplication::primaryScreen();
    if (!tela) return;
    const QRect area = tela->availableGeometry();
    w->move(area.x() + (area.width() - w->width()) / 2, area.y() + (area.height() - w->height()) / 2);
}

}  // namespace ui
