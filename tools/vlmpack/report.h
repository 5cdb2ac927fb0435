// What vlmpack tells its user: results and normal output on standard output, errors and
// warnings on standard error, each at the verbosity asked for, and a one-line progress
// display on standard error while long work goes on there is a terminal to show it on.
#pragma once

#include "command_line.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace vlm::pack {

// One line on a terminal, rewritten in place: what is being worked on, the bytes done of
// the whole command's bytes and the rate. Drawn at most ten times a second; taken away
// before any other output and at the end.
class Progress {
  public:
    // Shown only when `wanted` and standard error is a terminal.
    explicit Progress(bool wanted);
    ~Progress() { clear(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool shown() const { return enabled_; }
    // The bytes the whole command will work through, and its start.
    void start(std::uint64_t totalBytes);
    // A new piece of work, drawn at once.
    void item(const std::string& what);
    // The bytes done so far, of all the command's work.
    void at(std::uint64_t doneBytes);
    void add(std::uint64_t bytes) { at(done_ + bytes); }
    std::uint64_t done() const { return done_; }
    // Takes the line off the terminal (it comes back at the next draw).
    void clear();

  private:
    void draw();

    bool enabled_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t done_ = 0;
    std::string what_;
    std::size_t drawnLength_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastDraw_;
};

class Report {
  public:
    explicit Report(Verbosity verbosity);

    bool quiet() const { return verbosity_ == Verbosity::Quiet; }
    bool verbose() const { return verbosity_ == Verbosity::Verbose; }
    Progress& progress() { return progress_; }

    // Normal output, left out with --quiet.
    void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Output of --verbose only.
    void detail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The command's result (a listing, the problems found): always printed.
    void result(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "vlmpack: ..." and "vlmpack: warning: ..." on standard error.
    void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void warning(const char* format, ...) __attribute__((format(printf, 2, 3)));

  private:
    Verbosity verbosity_;
    Progress progress_;
};

// A byte count for people: "812 bytes", "45.3 KB", "1.5 MB".
std::string byteText(std::uint64_t bytes);

} // namespace vlm::pack
