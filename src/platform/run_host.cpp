#include "platform/run_host.h"

#include "platform/script_host.h"
#include "platform/terminal_host.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlm {

Host& startHost() {
    static Host* started = nullptr;
    if (started) return *started;
    // A file grown past the process's size limit (ulimit -f) or a pipe with no reader make
    // the write fail, and the program reports that as it reports a full disk; the signals
    // would end the process with no word and, on a terminal, leave it raw.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    const char* script = std::getenv("VLMSETUP_SCRIPT");
    if (script && script[0]) {
        static ScriptHost scriptHost;
        std::string error;
        if (!scriptHost.load(script, error)) {
            std::fprintf(stderr, "vlmsetup: %s\n", error.c_str());
            std::exit(2);
        }
        const char* log = std::getenv("VLMSETUP_SCREEN_LOG");
        if (log && log[0]) scriptHost.setScreenLog(log);
        scriptHost.catchStopSignals();
        started = &scriptHost;
    } else {
        static TerminalHost terminalHost;
        started = &terminalHost;
    }
    setHost(started);
    return *started;
}

} // namespace vlm
