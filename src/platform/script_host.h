// The PC driven by a script (VLMSETUP_SCRIPT=FILE): the screen lives in memory, input
// comes from the script's lines each time the program waits for the user, expectations
// are checked against the screen and snapshots go to the screen log
// (VLMSETUP_SCREEN_LOG=FILE).
#pragma once

#include "platform/memory_host.h"
#include "platform/terminal/mouse_reports.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vlm {

struct ScriptLine {
    enum class Kind {
        Key,        // key: `key`
        Break,      // Ctrl-Break
        DiskKey,    // the disk-change key F12
        Type,       // text
        Press,      // row, col, button
        Release,    // row, col, button
        Move,       // row, col
        Click,      // row, col, button
        Disk,       // count: 0 for the next disk, else the disk number from 1
        Expect,     // text
        ExpectAt,   // row, col, text
        ExpectAttr, // row, col, attr
        Snapshot,   // text: the name ("" for the default)
        Idle,       // count
    };
    int number = 0;     // line number in the file, from 1
    std::string source; // the line as written
    Kind kind = Kind::Key;
    bool now = false; // delivered at the very next look of any kind
    std::uint16_t key = 0;
    std::string text;
    int row = 0, col = 0;
    int button = 1; // mouse button bit: 1 left, 2 right, 4 middle
    int attr = 0;
    int count = 0;
};

// True for the lines that hand input to the program.
bool isInputLine(ScriptLine::Kind kind);

// Reads one script line. Returns 1 for a command (filled into `out`), 0 for a comment or
// blank line, -1 for a line that cannot be read (the reason in `error`).
int parseScriptLine(std::string_view line, int number, ScriptLine& out, std::string& error);

// A screen snapshot as the screen log holds it: "--- NAME ---", the rows as UTF-8 text,
// "--- attributes ---" and the rows as two hexadecimal digits per cell.
std::string formatSnapshot(const VideoMemory& video, int rows, std::string_view name);

class ScriptHost : public MemoryHost {
  public:
    ScriptHost() = default;
    ~ScriptHost() override;

    // Reads and checks the whole script; false with the reason (line and text) in `error`.
    bool load(const std::string& path, std::string& error);
    bool loadText(std::string_view text, std::string& error);
    // Where snapshots go ("" for none).
    void setScreenLog(const std::string& path) { logPath_ = path; }

    std::uint16_t readKey() override;
    std::uint16_t peekKey() override;
    void mouseState(int& buttons, int& x, int& y) override;
    void waitForInput() override;
    bool timedWait(int ms) override;
    void shutdown() override;

    // How a failed expectation or an exhausted script ends the run; tests replace it.
    // The default ends the process with status 2.
    void (*onFailure)(int status) = nullptr;
    // The number of the next script line to run (past the end: lines + 1).
    int nextLineNumber() const;
    bool failed() const { return failed_; }

  private:
    // Runs lines up to and including the first input line (a wait for the user).
    void runToInput();
    // Delivers a leading `now` line, if any.
    void lookNow();
    // Checks an expectation or takes a snapshot; false when an expectation fails.
    bool check(const ScriptLine& line, std::string& reason);
    void deliver(const ScriptLine& line);
    void mouseReport(int buttons, int row, int col, int condition);
    void writeSnapshot(std::string_view name);
    void fail(const ScriptLine* line, const std::string& reason);
    // Ends the run when a stop was requested (SIGTERM, SIGHUP, SIGINT: process_signals), as
    // on a terminal: at the next look or wait, before the next input line, through the
    // terminate handler, with status 1.
    void serviceStop();

    std::vector<ScriptLine> lines_;
    std::size_t next_ = 0;
    int idle_ = 0;
    MouseReports reports_;
    int scriptButtons_ = 0;
    unsigned long produced_ = 0, seenByWait_ = 0;
    std::string logPath_;
    std::FILE* log_ = nullptr;
    bool shutDown_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    static constexpr int kMaxTimeouts = 10000;
    int timeouts_ = 0; // timed waits in a row that timed out with the script standing still
};

} // namespace vlm
