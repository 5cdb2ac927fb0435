#include "platform/run_host.h"

#include "platform/script_host.h"
#include "platform/terminal_host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vlm {

Host& startHost() {
    static Host* started = nullptr;
    if (started) return *started;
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
