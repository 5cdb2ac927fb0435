#include "platform/run_host.h"

#include "platform/process_signals.h"
#include "platform/script_host.h"
#include "platform/terminal_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlm {

Host& startHost() {
    static Host* started = nullptr;
    if (started) return *started;
    // The program installs the signal handling first thing; a caller that starts the
    // machine alone (a test) has it from here.
    process_signals::install();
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
        started = &scriptHost;
    } else {
        static TerminalHost terminalHost;
        started = &terminalHost;
    }
    setHost(started);
    return *started;
}

} // namespace vlm
