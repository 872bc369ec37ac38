// What the widget tests share: one application object per test program, and
// a driver that acts on a modal window while its modal loop runs.
// Header-only: only the test programs of the user interface link Qt.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

namespace qtteste {

// One application object for the whole test program, gone before exit so that
// it is not torn down after the statics of Qt it depends on.
class AmbienteQt : public ::testing::Environment {
public:
    explicit AmbienteQt(const char* programa) { std::snprintf(nome_, sizeof nome_, "%s", programa); }
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    int argc_ = 1;
    char nome_[32] = {};
    char* argv_[2] = {nome_, nullptr};
    QApplication* app_ = nullptr;
};

// Registers the application object of this test program; `programa` is its argv[0].
inline ::testing::Environment* registraAmbienteQt(const char* programa) {
    return ::testing::AddGlobalTestEnvironment(new AmbienteQt(programa));
}

// Acts on the next modal window once it is on screen, from inside its modal
// loop; a window the action leaves open is closed so a test never hangs.
class AoAbrirModal {
public:
    explicit AoAbrirModal(std::function<void(QWidget*)> acao) : acao_(std::move(acao)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { verifica(); });
        timer_.start(5);
    }
    bool abriu() const { return abriu_; }

private:
    void verifica() {
        QWidget* m = QApplication::activeModalWidget();
        if (abriu_ || !m || !m->isVisible()) return;
        abriu_ = true;
        timer_.stop();
        acao_(m);
        if (m->isVisible()) m->close();
    }
    std::function<void(QWidget*)> acao_;
    QTimer timer_;
    bool abriu_ = false;
};

inline void tecla(QWidget* w, Qt::Key k, const QString& texto = QString()) {
    QKeyEvent ev(QEvent::KeyPress, k, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &ev);
}

}  // namespace qtteste
