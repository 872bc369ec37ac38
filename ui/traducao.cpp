// Qt's own texts in Portuguese.
#include "ui/traducao.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <iostream>

namespace ui {

bool carregaTraducoes(QCoreApplication& app) {
    // Parented to the app, which then owns it. On failure it is deleted at once instead of being
    // kept uninstalled. load() looks for qtbase + "_" + the locale's name + ".qm" in Qt's
    // translations path.
    auto* t = new QTranslator(&app);
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"), pasta)) {
        std::cerr << "cvtorv: as traduções do Qt (qtbase_pt_BR.qm) não estão em " << pasta.toStdString()
                  << "; os botões próprios do Qt ficam em inglês (pacote qt6-translations-l10n)" << std::endl;
        delete t;
        return false;
    }
    app.installTranslator(t);
    return true;
}

}  // namespace ui
