// Qt's own texts (buttons of its boxes, context menus) in Portuguese.
#pragma once

class QCoreApplication;

namespace ui {

// Loads Qt's pt_BR translations (Debian package qt6-translations-l10n).
// Returns false, having said so on standard error, when they are missing:
// the program works, with Qt's own texts in English.
bool carregaTraducoes(QCoreApplication& app);

}  // namespace ui
