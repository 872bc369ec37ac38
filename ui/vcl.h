// Small helpers shared by the window and the dialogs: fonts given as VCL font
// heights and placing a window in the middle of the desktop.
#pragma once

#include <QFont>
#include <QWidget>

namespace ui {

// Tahoma with a VCL font height: negative is the character height in pixels,
// positive the cell height (character plus internal leading, about 1.207 em
// for Tahoma). Where Tahoma is not installed Qt substitutes a sans face.
QFont fonteTahoma(int altura, bool negrito = false);

// Moves a top-level widget so that its client area is centred on the
// available area of the primary screen.
void centraNaTela(QWidget* w);

// Centres a dialog over the window it belongs to (its parent's window, or
// the active one), kept wholly inside the available area of that screen.
void centraSobre(QWidget* w);

// The available area of the screen a widget is on (the primary one when unknown).
QRect areaDaTela(const QWidget* w);

}  // namespace ui
