// The lines of the main window that name the folder it works on, the
// database ToRv.ini names there and that database's stored version. They are
// read on a thread of their own (an attachment to a server that is slow to
// answer must not hold the window up) and read again on request: after a
// run, after an undo and when the folder changes.
#pragma once

#include <QLabel>
#include <QString>

#include <atomic>
#include <string>
#include <thread>

#include "engine/consultas/situacao.h"

namespace ui {

class TSituacao : public QLabel {
    Q_OBJECT
public:
    explicit TSituacao(QWidget* parent = nullptr);
    ~TSituacao() override;  // waits for a reading under way

    // Reads the state of the folder `dirExe` ("": none chosen). A request
    // made while a reading is under way is read after it.
    void le(const std::string& dirExe);
    bool lendo() const { return lendo_; }
    // Returns once no reading is under way (events are processed meanwhile).
    void esperaLeitura();
    // What the last finished reading found.
    const engine::Situacao& atual() const { return atual_; }

    // The lines shown for a reading, before long paths lose their middle.
    static QString texto(const engine::Situacao& s);
    static QString textoLendo(const std::string& dirExe);

signals:
    void lida();  // a reading finished; atual() holds it

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void inicia();
    void termina(const engine::Situacao& s);
    void mostra(const QString& linhas);

    std::string dir_;
    QString linhas_;  // the whole text, before eliding
    engine::Situacao atual_;
    std::thread leitor_;
    std::atomic<bool> lendo_{false};
    bool deNovo_ = false;
};

}  // namespace ui
