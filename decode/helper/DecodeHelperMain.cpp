// tavrel-decode: the programs' decoder process (decode/DecodeProtocol.h). The only program of
// the project that loads libsigrokdecode and Python; started for one request, it ends after it,
// and with the program that started it.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "DecodeProtocol.h"
#include "HelperOutput.h"
#include "SrdDecoders.h"

namespace {

namespace protocol = decode_protocol;

constexpr const char* USAGE =
    "usage: tavrel-decode catalog PARENT_PID [LEFT_OUT_ID...], tavrel-decode describe PARENT_PID ID...,\n"
    "       tavrel-decode run PARENT_PID\n"
    "       (started by tavrel and tavrel-cli)\n";

// Ends with the program that started it, even when that one is killed; never writes a core file
// of a crashing decoder into the user's folder; leaves Ctrl-C to the program, which stops it.
bool BoundToParent(const char* parentText)
{
    const std::optional<std::uint64_t> parent = protocol::ParseUnsigned(parentText);
    if (!parent || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // The parent may have ended before the line above.
    if (static_cast<std::uint64_t>(getppid()) != *parent)
        return false;
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(SIGINT, SIG_IGN);
    return true;
}

std::size_t ReadInput(char* into, std::size_t max)
{
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, into, max);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
}

// The protocol on a descriptor of its own, closed in any process a decoder starts; standard output
// goes where standard error goes, so that a decoder's print() never mixes with the records.
int TakeProtocolOutput()
{
    const int protocol = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (protocol < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return -1;
    return protocol;
}

// Without a clean-up of the interpreter: the process ends here, and the decoders' threads and
// Python's objects with it.
[[noreturn]] void Finish(HelperOutput& out, int status)
{
    out.Flush();
    _exit(status);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || !BoundToParent(argv[2])) {
        std::fputs(USAGE, stderr);
        return 2;
    }
    const int protocol = TakeProtocolOutput();
    if (protocol < 0) {
        std::fprintf(stderr, "tavrel-decode: no descriptor for its output: %s\n", std::strerror(errno));
        return 1;
    }
    HelperOutput out(protocol);
    const std::string request = argv[1];
    if (request == protocol::CATALOG || request == protocol::DESCRIBE) {
        // Said at once, so that the program knows which decoder hangs, if one does.
        const auto loading = [&](const std::string& id) {
            out.Write(protocol::LoadingRecord{id});
            out.Flush();
        };
        const std::vector<std::string> ids(argv + 3, argv + argc);
        const srd_decoders::DescribedDecoders described = request == protocol::CATALOG
                                                              ? srd_decoders::Installed(ids, loading)
                                                              : srd_decoders::Described(ids, loading);
        if (!described.Ok()) {
            std::fprintf(stderr, "%s\n", described.error.c_str());
            Finish(out, 1);
        }
        out.Record([&](std::string& o) { o += protocol::EncodeCatalog(described.decoders, described.missing); });
        Finish(out, 0);
    }
    if (request == protocol::RUN && argc == 3) {
        protocol::RunRequestReader input(ReadInput);
        const protocol::RunRequestReader::Request run = input.Header();
        if (!run.Ok()) {
            out.Write(protocol::ErrorRecord{run.error});
            out.Write(protocol::EndRecord{});
            Finish(out, 1);
        }
        Finish(out, srd_decoders::Run(run.header, input, out).Ok() ? 0 : 1);
    }
    std::fputs(USAGE, stderr);
    return 2;
}
