#pragma once
// A child process of this program's own: its standard input is written through a pipe while its
// standard output is read line by line as it comes (so neither side ever waits on the other),
// and the end of its standard error is kept for a message. It runs in a process group of its
// own, which is killed when it is asked to stop, when it ends and when this object goes away, so
// that neither it nor any process it started is ever left running. It also ends with the thread
// that started it (tavrel-decode asks the kernel for that), so start it from a thread that
// outlives it.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LineBuffer.h"
#include "Outcome.h"

class ChildProcess;

// A child process started, or why it could not be (one line).
struct StartedProcess : Outcome {
    StartedProcess() = default;
    std::unique_ptr<ChildProcess> process;
};

class ChildProcess {
public:
    static StartedProcess Start(const std::filesystem::path& program, const std::vector<std::string>& args);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The longest line it may write; a longer one ends what is read of it (Output::Overlong).
    static constexpr std::size_t MAX_LINE_BYTES = std::size_t{256} << 20;

    enum class Output { More, End, Overlong };
    // Waits up to timeoutMs for output and hands each whole line to onLine (without its newline);
    // when onLine returns false, the lines after it are left unread. End once the child has closed
    // its standard output and every line was handed over; Overlong once it wrote a line longer
    // than MAX_LINE_BYTES (nothing more of it is read).
    Output ReadLines(int timeoutMs, const std::function<bool(std::string_view)>& onLine);

    enum class Sent { All, Closed, Stopped };
    // Writes the bytes to the child's standard input, handing each line it writes meanwhile to
    // onLine. All once every byte is written; Closed when the child no longer reads (it ended or
    // closed its input, or wrote an overlong line; its output is then read with ReadLines); Stopped when onLine returned
    // false, or keepGoing did, which is asked at least every pollMs while the child does not read.
    Sent Send(std::string_view bytes, int pollMs, const std::function<bool(std::string_view)>& onLine,
              const std::function<bool()>& keepGoing);
    // The end of the child's standard input.
    void CloseInput();

    // Ends the child and every process of its group at once (SIGKILL); Wait() then reports the signal.
    void Kill();

    struct Exit {
        int code = -1;   // the exit status when it exited
        int signal = 0;  // the signal that ended it, 0 when it exited
    };
    // Waits for the child to end, kills what is left of its process group, and reaps it.
    Exit Wait();

    pid_t Pid() const { return pid_; }
    // The last lines it wrote to its standard error (a bounded tail), and the first of them that
    // is not empty ("" when there is none).
    const std::string& ErrorOutput() const { return errors_; }
    std::string FirstErrorLine() const;

private:
    ChildProcess(pid_t pid, int in, int out, int err) : pid_(pid), in_(in), out_(out), err_(err) {}
    void ReadErrors();
    // Reads what the child wrote into lines_; false once its standard output is closed.
    bool ReadOutput();

    pid_t pid_;
    int in_;
    int out_;
    int err_;
    bool reaped_ = false;
    Exit exit_;
    LineBuffer lines_{MAX_LINE_BYTES};  // output read but not yet handed over
    std::string errors_;
};

// "SIGSEGV (Segmentation fault)".
std::string SignalName(int signal);
