#pragma once
// The analyzer as every front end sees it: the open device and its operations, each with a
// typed result that keeps libusb's error. No window, no texts for the operator: the window
// and tavrel-cli each turn these results into their own words.
//
// The wire is the analyzer's command set as the window has always sent it; the session adds
// only the claim of interface 0 with the kernel (nothing on the wire), so that a second
// program on the same analyzer is refused instead of interleaving its requests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Capture.h"
#include "TimeBase.h"
#include "Commands.h"
#include "DeviceState.h"
#include "RequestBounds.h"
#include "UsbApi.h"
#include "UsbError.h"
#include "Clock.h"

// Chunks of one read-back: 163 of READ_CHUNK_SIZE bytes and a last one of 168.
inline constexpr int READ_CHUNK_COUNT = (SAMPLE_COUNT + READ_CHUNK_SIZE - 1) / READ_CHUNK_SIZE;
// The one interface of the analyzer, claimed while it is open.
inline constexpr int ANALYZER_INTERFACE = 0;

enum class OpenOutcome { Connected, NotFound, NoPermission, InUse, OpenFailed };
struct ConnectResult {
    OpenOutcome outcome = OpenOutcome::NotFound;
    // The analyzer's device node, when one was found on the bus.
    std::string deviceNode;
    // libusb's error of the claim, when that failed.
    int error = 0;
};

// How a request that is repeated until it returns exactly one byte ended.
enum class RepeatEnd { Answered, FailuresInRow, TimeLimit, Disconnected, NotOpen };
struct RepeatOutcome {
    RepeatEnd end = RepeatEnd::NotOpen;
    int attempts = 0;
    Transfer last;
    bool Answered() const { return end == RepeatEnd::Answered; }
};

enum class TimeBaseReply { Accepted, Refused, Unknown, NoValidAnswer };
struct TimeBaseResult {
    TimeBaseReply reply = TimeBaseReply::NoValidAnswer;
    // The one byte the analyzer answered (Accepted, Refused, Unknown).
    std::uint8_t byte = 0;
    RepeatOutcome repeat;
};

struct StatusResult {
    Transfer transfer;
    // Byte 0 of a reply that brought at least one byte.
    std::optional<std::uint8_t> state;
    // That byte as a state, when it names one.
    std::optional<DeviceState> Named() const { return state ? DeviceStateOf(*state) : std::nullopt; }
    // Any reply but the whole STATUS_REPLY_LENGTH bytes: the analyzer is busy (or gone).
    bool Busy() const { return transfer.Result() != STATUS_REPLY_LENGTH; }
};

struct MemtestResult {
    bool finished = false;
    RepeatOutcome repeat;
};

enum class ReadBackEnd { Complete, TimedOut, Disconnected, Stopped, NotOpen };
struct ReadBackResult {
    ReadBackEnd end = ReadBackEnd::NotOpen;
    // Chunk requests sent (or, without an open analyzer, walked through).
    int chunksAsked = 0;
    // Failed or short chunks in chunk order; chunks not asked for are listed with 0 bytes and no error.
    std::vector<ChunkFailure> failedChunks;
    // REQ_READ_DONE, when it was sent.
    std::optional<Transfer> readDone;
};
struct ReadBackHooks {
    // Before each chunk's request: the bytes read once this chunk has arrived.
    std::function<void(int bytesRead)> beforeChunk;
    // Asked before each chunk; true ends the read-back there (REQ_READ_DONE is still sent).
    std::function<bool()> stopRequested;
    // With the result, before the session reports a vanished analyzer.
    std::function<void(const ReadBackResult&)> finished;
};

// One analyzer on the bus (vendor and product ID match), as the session's open and
// tavrel-cli's scan see it.
struct FoundAnalyzer {
    usb_bus* bus = nullptr;
    struct usb_device* device = nullptr;
    std::string deviceNode;
    // Whether this user may open its device node for writing.
    bool mayOpen = false;
};
// Rescans every bus and lists the analyzers in bus order.
std::vector<FoundAnalyzer> FindAnalyzers(UsbApi& usb);

class AnalyzerSession {
public:
    AnalyzerSession(UsbApi& usb, Clock& clock);
    ~AnalyzerSession();
    AnalyzerSession(const AnalyzerSession&) = delete;
    AnalyzerSession& operator=(const AnalyzerSession&) = delete;

    // Scans every bus and opens and claims the first analyzer (vendor and product ID match).
    ConnectResult Open();
    // Releases the interface and closes the analyzer, if open.
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    usb_dev_handle* Handle() const { return handle_; }

    // Called once at the end of the operation in which a request found the analyzer gone and
    // the session closed it. Without it, TakeDisconnect() tells.
    std::function<void()> onDisconnected;
    // True once after a request found the analyzer gone and the session closed it.
    bool TakeDisconnect();

    // One vendor request; without an open analyzer nothing is sent (error -ENODEV). A request
    // that finds the analyzer gone closes the session.
    Transfer Request(std::uint8_t direction, std::uint8_t request, const SetupParams& params, std::uint8_t* buffer,
                     int length);
    // Sends the request with the same parameters until a transfer returns exactly 1 byte or the
    // bound ends it. The reply area is cleared before every attempt: it holds the last answer.
    RepeatOutcome RequestUntilOneByte(const RepeatBound& bound, std::uint8_t request, const SetupParams& params,
                                      std::uint8_t* reply, int length);

    TimeBaseResult SetTimeBase(const TimeBase& timeBase);
    Transfer Start();
    StatusResult Status();
    MemtestResult Memtest();
    // The 32768 bytes of capture memory, chunk by chunk, straight into samples. A failed or short
    // chunk leaves the rest of its place as it was; the next one still goes to its own offset.
    // Ends early after READBACK_TIMEOUTS_IN_ROW chunk timeouts in a row or when the analyzer is gone.
    ReadBackResult ReadBack(std::uint8_t* samples, const ReadBackHooks& hooks = {});

    // The same read-back taken a few chunks at a time, for a front end that keeps its window going
    // in between; ReadBack() is one run taken whole. The samples stay where they are until it ends.
    class ReadBackRun {
    public:
        ReadBackRun(AnalyzerSession& session, std::uint8_t* samples, ReadBackHooks hooks);
        // Asks for at most `chunks` more chunks. Once the read-back has ended (every chunk asked, a
        // stop, timeouts, the analyzer gone) it is closed as every read-back is (REQ_READ_DONE when
        // due, then the finished hook) and true is returned.
        bool Continue(int chunks);
        bool Ended() const { return ended_; }
        const ReadBackResult& Result() const { return result_; }

    private:
        void Close();

        AnalyzerSession& session_;
        std::uint8_t* samples_;
        ReadBackHooks hooks_;
        ReadBackResult result_;
        bool wasOpen_;
        // Byte 0 is the chunk counter; the first chunk carries 1. Bytes 1-3 stay 0.
        SetupParams params_{};
        int remaining_ = SAMPLE_COUNT;
        int offset_ = 0;
        int chunk_ = 0;
        int timeoutsInRow_ = 0;
        bool ended_ = false;
    };

private:
    // Marks one public operation; the outermost one reports a disconnect as it ends.
    class Operation;

    UsbApi& usb_;
    Clock& clock_;
    usb_dev_handle* handle_ = nullptr;
    bool claimed_ = false;
    bool disconnected_ = false;
    int operationDepth_ = 0;
};
