// Checks made before the first change of a run: both databases open, the
// database is this application's, its stored version agrees with what it
// holds, nobody else is attached, the rows the pending keys would refuse;
// then the backup and, when the user agreed, the version the run continues
// from. A check that fails or a question declined changes nothing.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "db/firebird.h"
#include "engine/execucao/contexto.h"
#include "engine/verificacoes/recusa.h"
#include "steps/evidencias.h"

namespace engine {

class Registro;
class RunUi;
enum class Pergunta;

// Short name of a question, as the run log records a declined one.
std::string nomeDa(Pergunta p);

// Asks through the front end and records the question and the answer in the
// run log. A question closed by a request to end is logged unanswered and
// throws Interrompida.
bool pergunta(Contexto& conv, RunUi& ui, Pergunta p, const std::string& texto);

// OP_PARAM.VER_CV as it stands, told apart the ways the run reads as 0.
struct VersaoGravada {
    bool coluna = false, linha = false;
    std::optional<int> valor;
    std::optional<std::string> texto;  // VER_CV holds something that is not a version number
    int efetiva() const { return valor.value_or(0); }
    std::string descreve() const;  // "VER_CV vazio", "VER_CV é 3"...
};
VersaoGravada leVersaoGravada(fb::Attachment& db);

// The highest step whose own object the database holds (versao 0, no prova: none).
struct Inferencia {
    int versao = 0;
    const steps::Evidencia* prova = nullptr;
};
Inferencia infereVersao(fb::Attachment& db);

// The objects of every version that the database lacks (empty: it is ours).
std::vector<std::string> faltaIdentidade(fb::Attachment& db);

// What the checks found, for what follows them.
struct Plano {
    bool existe = false;
    VersaoGravada gravada;
    Inferencia inferida;
    bool muda = false;            // the run is going to change the database
    std::optional<int> retomaDe;  // the version agreed on, to be written before the steps
    // Set when the database is left wholly alone (newer than the program, or
    // a catalogue that does not show its stored version): why, for the user.
    std::string intocado;
    bool intocadoNaTela = true;  // said to the user as well as in the run log
    std::string copia;           // the backup made before the first change ("" none)
};

// The checks alone (they change nothing) on the database `banco`. Refusals
// throw Recusa; a database that cannot be opened throws fb::Error with the
// reason in Portuguese first. `naCopia`: the run goes on a copy, whose
// shutdown of production disconnects the other clients; the question about
// them says so.
Plano verifica(Contexto& conv, RunUi& ui, const std::string& banco, bool existe, bool perguntaConexoes = true,
               bool naCopia = false);

// The checks and every question that may decline the run, then the backup of
// an existing database about to change and the version agreed on: nothing is
// written before the last answer. Returns what the checks found, with the
// path of the backup ("" when none was made). A declined question throws
// Cancelada.
// `confirmaLinhas` is the last question, on the rows the pending steps refuse
// from the version given (false: declined); `modo` is how the run is made, for
// the run log.
// `naCopia` set: the run goes on a copy of the file, which is its way back: no
// backup, and the version agreed on is handed back there for the copy
// instead of being written to production.
Plano antesDeMudar(Contexto& conv, RunUi& ui, const std::string& banco, bool existe, const std::string& modo,
                   const std::function<bool(int)>& confirmaLinhas, std::optional<int>* naCopia = nullptr);
void gravaVersaoAcordada(fb::Attachment& db, int versao);

// The refusals every action that reads a database shares with the run, as
// the run says them. `abreComoAExecucao` opens dm's production connection on
// an existing `banco`: a missing or empty file, a folder, a file that is not a
// database and a lock folder of another user are said in Portuguese with the
// engine's text below (ErroExecucao or Recusa). `exigeDoTorv` then refuses
// another application's database and a VER_CV holding text (Recusa), and
// returns the version stored.
void abreComoAExecucao(DataModule1& dm, const std::string& banco);
VersaoGravada exigeDoTorv(fb::Attachment& db, const std::string& banco, const std::string& dirExe);
// The first line for an error of opening `banco` (`onde` names the server),
// as the run says it.
std::string naoAbriu(const fb::Error& e, const std::string& banco, const std::string& onde);

// "O banco de dados está na versão 99, mais nova que a deste programa (45)."
std::string maisNovaQueOPrograma(int versao);

}  // namespace engine
