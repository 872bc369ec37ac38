// The end of the process once a run has said how it ended. The libraries'
// exit handlers are not waited for: the Firebird client shuts its engine down
// from one of them, and that shut-down waits on the lock folder's shared
// mutexes, for ever when a killed process left one held. A finished program
// must end all the same, with its run's status.
#pragma once

namespace engine {

// Flushes standard output and error, then ends the process with `status`
// without running exit handlers (nor destructors of static objects). From
// the call on, SIGINT, SIGTERM and SIGHUP end the process at once, and a
// flush that blocks (a pipe nobody reads) is cut after a few seconds. Every
// attachment must be closed and the run log written before. Built with
// LeakSanitizer, its check runs first, as it would at exit.
[[noreturn]] void encerraProcesso(int status);

}  // namespace engine
