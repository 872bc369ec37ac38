// What the window's tests share besides the application object (qt_env.h): a
// test database made ready for the window, and a signal that arrives while a
// modal window is open. Header-only, as qt_env.h.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <csignal>
#include <functional>
#include <string>

#include "tests/support/harness.h"
#include "tests/support/qt_env.h"

namespace qtteste {

// A test's folder and database (testdb::Harness), at `versao` when given: its
// steps truly applied and the version stored. The harness's own connections
// are closed, so that a run of the window attaches as in a plant, with nobody
// else there.
struct BancoDaJanela : testdb::Harness {
    explicit BancoDaJanela(const std::string& nome, int versao = 0, bool copiaBase = true)
        : testdb::Harness(nome, copiaBase) {
        if (versao > 0) applyThrough(versao);
        dm.fechaPrincipal();
        dm.fechaSenhas();
        if (versao > 0) attach().execute("UPDATE OP_PARAM SET VER_CV = " + std::to_string(versao));
    }
};

// SIGTERM, raised as soon as the next modal window is on screen (after
// `antes` has seen it); then waits, 2.5 s at most, for that window to close
// by itself, as every window of the program must on a signal.
class SinalNoModal {
public:
    explicit SinalNoModal(std::function<void(QWidget*)> antes = {})
        : modal_([this, antes = std::move(antes)](QWidget* m) {
              if (antes) antes(m);
              ::raise(SIGTERM);
              for (int i = 0; i < 500 && m->isVisible(); ++i) {
                  QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                  QThread::msleep(5);
              }
              fechouSozinha_ = !m->isVisible();
          }) {}
    bool abriu() const { return modal_.abriu(); }
    bool fechouSozinha() const { return fechouSozinha_; }

private:
    bool fechouSozinha_ = false;
    AoAbrirModal modal_;
};

// The status the program ends with once a signal has ended the window's work
// (its event loop run to the end); the next test's windows quit as usual.
inline int statusNoFim() {
    const int status = QApplication::exec();
    QApplication::setQuitOnLastWindowClosed(true);
    return status;
}

}  // namespace qtteste
