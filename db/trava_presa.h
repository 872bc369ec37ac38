// Firebird 3 keeps process-shared mutexes in the shared files of its lock
// folder (/tmp/firebird, or FIREBIRD_LOCK), one at offset 16 of each file's
// header. They are not robust: a process killed while it holds one leaves it
// locked by a thread that no longer exists, and every process that needs it
// afterwards (embedded programs and the server alike) waits for ever, deaf to
// SIGTERM. This unit finds such a mutex, so that a run stops and says so
// instead of joining the wait, and bounds the calls into the library that
// may meet one.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace fb {

// A mutex of the lock folder held by a thread that no longer exists.
struct TravaPresa {
    std::string arquivo;  // the shared file, with its folder
    long dono = 0;        // the thread that held it
};

// The lock folder of the engine in this process (and of a server of this
// machine that runs with the default): FIREBIRD_LOCK, else /tmp/firebird.
std::string pastaDeTravas();

// Looks at every shared file of `pasta`: its mutex locked by a thread that has
// no /proc entry, twice more after a moment (a dead owner never lets go). A
// folder or file this user may not read tells nothing: nullopt.
std::optional<TravaPresa> procuraTravaPresa(const std::string& pasta = pastaDeTravas());

// What the user reads: the file, who left it, who waits on it and what to do
// on this system. Ends with "Nada foi alterado." when nothing was.
std::string mensagemTravaPresa(const TravaPresa& t, bool nadaAlterado = true);

// The run stops: the engine of this machine waits on a mutex nobody will release.
class FirebirdTravado : public std::runtime_error {
public:
    FirebirdTravado(TravaPresa t, bool nadaAlterado);
    TravaPresa trava;
};

// Whether the calls for `host` meet this machine's lock folder: the embedded
// engine ("") and a server of this machine.
bool pelaPastaDeTravas(const std::string& host);

// Before a call that may start the engine or reach a server of this machine
// (`host` empty or local): throws FirebirdTravado when a mutex is held by a
// dead thread. A remote server does not use this machine's folder: nothing is looked at.
void exigeFirebirdLivre(const std::string& host);

// Runs `chamada` (a call into the library) on a thread of its own. When it
// has not returned after `limite`, and every `limite` after that, the lock
// folder is looked at: a mutex held by a dead thread throws FirebirdTravado,
// the call being left where it waits (it never returns), and from then on
// the process makes no more calls into the library (see firebirdTravado).
// Errors of the call pass through.
void chamadaVigiada(const std::function<void()>& chamada, const std::string& host,
                    std::chrono::milliseconds limite = std::chrono::seconds(5),
                    const std::function<std::optional<TravaPresa>()>& procura = {});

// For a call that went quiet (a service whose output stopped): marks the
// process as for chamadaVigiada and throws FirebirdTravado.
[[noreturn]] void abandonaPorTrava(TravaPresa t);

// A call of this process was left waiting on such a mutex: nothing more goes
// into the library (attachments are no longer detached, new ones refused).
bool firebirdTravado();
[[noreturn]] void lancaFirebirdTravado();

}  // namespace fb
