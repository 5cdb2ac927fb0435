// Runs a piece of the program in a child process whose controlling terminal is a fresh
// pseudo-terminal, so that the terminal host can be driven as a user's terminal would: the
// test types bytes, resizes the window, sends signals and reads what the program drew.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace vlm::test {

class PtyChild {
  public:
    // `body` runs in the child and gives its exit status; what it puts in `result` is
    // handed to the test (result()) when the child ends by returning.
    PtyChild(int cols, int rows, std::function<int(std::string& result)> body) {
        int results[2];
        if (pipe(results) != 0) return;
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            close(results[0]);
            setenv("TERM", "xterm", 1);
            unsetenv("NO_COLOR");
            std::string result;
            const int status = body(result);
            [[maybe_unused]] ssize_t n = write(results[1], result.data(), result.size());
            _exit(status);
        }
        close(results[1]);
        resultFd_ = results[0];
    }
    ~PtyChild() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (resultFd_ >= 0) close(resultFd_);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    bool started() const { return pid_ > 0 && master_ >= 0; }
    pid_t pid() const { return pid_; }
    int master() const { return master_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(master_, bytes.data(), bytes.size());
            if (n <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    // A new window size; the child (the terminal's foreground process) gets SIGWINCH.
    void resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    void signal(int sig) { kill(pid_, sig); }

    // Reads what the child writes until `text` has come (true) or `ms` have passed; the
    // text is looked for from `from` on in all output so far.
    bool waitFor(std::string_view text, int ms = 5000, std::size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            if (output_.find(text, from) != std::string::npos) return true;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !readSome(static_cast<int>(left))) return false;
        }
    }
    // Waits up to `ms` for the child to end, reading its output meanwhile; false when it
    // had to be killed. `status` is waitpid's status.
    bool wait(int& status, int ms = 5000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                while (readSome(50)) {
                }
                readResult();
                return true;
            }
            if (std::chrono::steady_clock::now() >= end) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                ended_ = true;
                return false;
            }
            readSome(20);
        }
    }
    const std::string& output() const { return output_; }
    const std::string& result() const { return result_; }
    // The terminal's settings as the child left them.
    termios settings() const {
        termios t{};
        tcgetattr(master_, &t);
        return t;
    }

  private:
    bool readSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<std::size_t>(n));
        return true;
    }
    void readResult() {
        char buf[512];
        ssize_t n;
        while ((n = read(resultFd_, buf, sizeof buf)) > 0)
            result_.append(buf, static_cast<std::size_t>(n));
    }

    pid_t pid_ = -1;
    int master_ = -1;
    int resultFd_ = -1;
    bool ended_ = false;
    std::string output_, result_;
};

// In the child: a line on the terminal that the test waits for.
inline void say(std::string_view text) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, text.data(), text.size());
}

} // namespace vlm::test
