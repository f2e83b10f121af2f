/*
 * Opens the first USB device with the analyzer's vendor and product ids, claims its interface and
 * sends control requests on it. Every public request holds an Operation, which counts nesting
 * depth. A disconnect seen deep inside nested requests therefore reaches onDisconnected once, when
 * the outermost request returns. A ReadBackRun reads the sample memory in chunks over one or more
 * Continue calls. Its Close records the chunks left unread, may send REQ_READ_DONE, and calls the
 * finished hook.
 */
#include "AnalyzerSession.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

#include "LibUsbApi.h"

class AnalyzerSession::Operation {
public:
    explicit Operation(AnalyzerSession& session) : session_(session) { ++session_.operationDepth_; }
    ~Operation()
    {
        // The flag is cleared before the callback, so TakeDisconnect afterwards returns false.
        // Without a callback, the flag stays set for TakeDisconnect to collect.
        if (--session_.operationDepth_ == 0 && session_.disconnected_ && session_.onDisconnected) {
            session_.disconnected_ = false;
            session_.onDisconnected();
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

private:
    AnalyzerSession& session_;
};

AnalyzerSession::AnalyzerSession(UsbApi& usb, Clock& clock) : usb_(usb), clock_(clock) {}

AnalyzerSession::~AnalyzerSession() { Close(); }

std::vector<FoundAnalyzer> FindAnalyzers(UsbApi& usb)
{
    // Each call initialises libusb and rescans busses and devices; every matching device is listed
    // with whether its device node is accessible.
    usb.Init();
    usb.FindBusses();
    usb.FindDevices();
    std::vector<FoundAnalyzer> found;
    for (usb_bus* bus = usb.GetBusses(); bus != nullptr; bus = bus->next)
        for (struct usb_device* dev = bus->devices; dev != nullptr; dev = dev->next)
            if (dev->descriptor.idVendor == ANALYZER_VID && dev->descriptor.idProduct == ANALYZER_PID)
                found.push_back({bus, dev, DeviceNodePath(bus, dev), usb.DeviceNodeAccessible(bus, dev)});
    return found;
}

ConnectResult AnalyzerSession::Open()
{
    // Any earlier handle is released first, so a repeated Open leaves only one handle open.
    Close();
    const std::vector<FoundAnalyzer> analyzers = FindAnalyzers(usb_);
    if (analyzers.empty())
        return {};
    // Only the first analyzer found is opened.
    const FoundAnalyzer& first = analyzers.front();
    ConnectResult result{OpenOutcome::OpenFailed, first.deviceNode, 0};
    usb_dev_handle* handle = usb_.Open(first.device);
    // libusb 0.1 falls back to a read-only open, on which no request would go through.
    if (handle == nullptr || !usb_.DeviceNodeAccessible(first.bus, first.device)) {
        if (handle != nullptr)
            usb_.Close(handle);
        // An inaccessible device node is reported as a permission problem; otherwise the open
        // failed for another reason.
        if (!usb_.DeviceNodeAccessible(first.bus, first.device))
            result.outcome = OpenOutcome::NoPermission;
        return result;
    }
    const int claim = usb_.ClaimInterface(handle, ANALYZER_INTERFACE);
    if (claim < 0) {
        usb_.Close(handle);
        result.error = claim;
        // ClaimInterface reports failure as a negative errno value, which is mapped to an outcome
        // here.
        result.outcome = claim == -EBUSY                       ? OpenOutcome::InUse
                         : claim == -EACCES || claim == -EPERM ? OpenOutcome::NoPermission
                                                               : OpenOutcome::OpenFailed;
        return result;
    }
    // The session holds the handle only once the claim has succeeded.
    handle_ = handle;
    claimed_ = true;
    disconnected_ = false;
    result.outcome = OpenOutcome::Connected;
    return result;
}

void AnalyzerSession::Close()
{
    if (handle_ == nullptr)
        return;
    // After the device left the bus, Request clears claimed_ first, so no release is sent to it.
    if (claimed_)
        usb_.ReleaseInterface(handle_, ANALYZER_INTERFACE);
    usb_.Close(handle_);
    handle_ = nullptr;
    claimed_ = false;
}

bool AnalyzerSession::TakeDisconnect()
{
    const bool was = disconnected_;
    disconnected_ = false;
    return was;
}

Transfer AnalyzerSession::Request(std::uint8_t direction, std::uint8_t request, const SetupParams& params,
                                  std::uint8_t* buffer, int length)
{
    const Operation operation(*this);
    // Without a handle, nothing reaches USB; the -ENODEV result lets callers treat this as they
    // would a missing device.
    if (handle_ == nullptr)
        return Transfer{0, -ENODEV};
    const Transfer t = Transfer::FromLibUsb(usb_.ControlMsg(handle_, RequestType(direction), request, WValue(params),
                                                            WIndex(params), reinterpret_cast<char*>(buffer), length,
                                                            USB_TIMEOUT_MS));
    if (t.DeviceGone()) {
        // Gone from the bus: a new "connect" must find it again.
        claimed_ = false;  // the kernel dropped the claim with the device
        Close();
        disconnected_ = true;
    }
    return t;
}

RepeatOutcome AnalyzerSession::RequestUntilOneByte(const RepeatBound& bound, std::uint8_t request,
                                                   const SetupParams& params, std::uint8_t* reply, int length)
{
    const Operation operation(*this);
    RepeatOutcome outcome;
    if (handle_ == nullptr) {
        outcome.last = Transfer{0, -ENODEV};
        return outcome;
    }
    // The time limit is checked only after each attempt, and attempts follow each other without
    // pause, so the last attempt may run past the limit.
    const std::int64_t start = clock_.NowMicros();
    int failedInRow = 0;
    for (;;) {
        // Cleared before every attempt so the byte read later is never left over from an earlier
        // attempt.
        std::fill(reply, reply + length, std::uint8_t{0});
        outcome.last = Request(DIR_IN, request, params, reply, length);
        ++outcome.attempts;
        // Only a transfer of exactly one byte counts as an answer.
        if (outcome.last.Result() == 1) {
            outcome.end = RepeatEnd::Answered;
            return outcome;
        }
        if (outcome.last.DeviceGone()) {
            outcome.end = RepeatEnd::Disconnected;
            return outcome;
        }
        // Any transfer that is not Failed(), such as one of zero bytes, restarts the count of
        // failures in a row.
        failedInRow = outcome.last.Failed() ? failedInRow + 1 : 0;
        if (failedInRow >= bound.maxFailedInRow) {
            outcome.end = RepeatEnd::FailuresInRow;
            return outcome;
        }
        if (clock_.NowMicros() - start >= bound.timeLimitMicros) {
            outcome.end = RepeatEnd::TimeLimit;
            return outcome;
        }
    }
}

TimeBaseResult AnalyzerSession::SetTimeBase(const TimeBase& timeBase)
{
    const Operation operation(*this);
    const SetupParams params{timeBase.timerCount, timeBase.prescalerCode, 0, 0};
    std::array<std::uint8_t, SET_TIMEBASE_LENGTH> reply{};
    TimeBaseResult result;
    result.repeat = RequestUntilOneByte(TIMEBASE_BOUND, REQ_SET_TIMEBASE, params, reply.data(), SET_TIMEBASE_LENGTH);
    // Without an answer, byte and reply keep their default values.
    if (!result.repeat.Answered())
        return result;
    result.byte = reply[0];
    result.reply = reply[0] == TIMEBASE_ACCEPTED  ? TimeBaseReply::Accepted
                   : reply[0] == TIMEBASE_REFUSED ? TimeBaseReply::Refused
                                                  : TimeBaseReply::Unknown;
    return result;
}

Transfer AnalyzerSession::Start()
{
    const Operation operation(*this);
    const SetupParams params{};
    std::array<std::uint8_t, START_LENGTH> reply{};
    return Request(DIR_IN, REQ_START, params, reply.data(), START_LENGTH);
}

StatusResult AnalyzerSession::Status()
{
    const Operation operation(*this);
    const SetupParams params{};
    std::array<std::uint8_t, STATUS_LENGTH> reply{};
    StatusResult result;
    result.transfer = Request(DIR_IN, REQ_STATUS, params, reply.data(), STATUS_LENGTH);
    // Without a single byte from the analyzer there is no state to report.
    if (result.transfer.count > 0)
        result.state = reply[0];
    return result;
}

MemtestResult AnalyzerSession::Memtest()
{
    const Operation operation(*this);
    const SetupParams params{0, 0, 0, 0};
    std::array<std::uint8_t, MEMTEST_LENGTH> reply{};
    MemtestResult result;
    result.repeat = RequestUntilOneByte(MEMTEST_BOUND, REQ_MEMTEST, params, reply.data(), MEMTEST_LENGTH);
    // finished means only that the analyzer answered; the reply byte is not examined.
    result.finished = result.repeat.Answered();
    return result;
}

ReadBackResult AnalyzerSession::ReadBack(std::uint8_t* samples, const ReadBackHooks& hooks)
{
    ReadBackRun run(*this, samples, hooks);
    // Asks for up to READ_CHUNK_COUNT chunks in a single Continue, then returns the result as it
    // stands.
    run.Continue(READ_CHUNK_COUNT);
    return run.Result();
}

AnalyzerSession::ReadBackRun::ReadBackRun(AnalyzerSession& session, std::uint8_t* samples, ReadBackHooks hooks)
    : session_(session), samples_(samples), hooks_(std::move(hooks)), wasOpen_(session.IsOpen())
{
    // A run begun without an open session is marked NotOpen; each of its requests then returns
    // -ENODEV.
    result_.end = wasOpen_ ? ReadBackEnd::Complete : ReadBackEnd::NotOpen;
}

bool AnalyzerSession::ReadBackRun::Continue(int chunks)
{
    // Once ended, further calls do nothing and report the run as done.
    if (ended_)
        return true;
    // A vanished analyzer is reported after the finished hook, at the end of this step.
    const Operation operation(session_);
    for (int asked = 0; remaining_ != 0; ++asked) {
        // Returns false when this call's chunk budget is spent, keeping the offsets for the next
        // call.
        if (asked == chunks)
            return false;
        if (hooks_.stopRequested && hooks_.stopRequested()) {
            result_.end = ReadBackEnd::Stopped;
            break;
        }
        int length = remaining_;
        // Each chunk takes READ_CHUNK_SIZE bytes, and the last one takes what remains.
        if (remaining_ > READ_CHUNK_SIZE) {
            length = READ_CHUNK_SIZE;
            remaining_ -= READ_CHUNK_SIZE;
        } else {
            remaining_ = 0;
        }
        // The first setup value is raised before each chunk request, so even the first chunk goes
        // out with one more than the start value.
        ++params_[0];
        if (hooks_.beforeChunk)
            hooks_.beforeChunk(SAMPLE_COUNT - remaining_);
        const Transfer t = session_.Request(DIR_IN, REQ_READ_CHUNK, params_, samples_ + offset_, length);
        ++result_.chunksAsked;
        if (t.count != length)
            result_.failedChunks.push_back({chunk_, t.count, length, t.error});
        offset_ += length;
        ++chunk_;
        // Only a run that began open ends on a vanished device.
        if (wasOpen_ && t.DeviceGone()) {
            result_.end = ReadBackEnd::Disconnected;
            break;
        }
        // Any transfer that did not time out resets the count.
        timeoutsInRow_ = t.TimedOut() ? timeoutsInRow_ + 1 : 0;
        if (timeoutsInRow_ >= READBACK_TIMEOUTS_IN_ROW) {
            result_.end = ReadBackEnd::TimedOut;
            break;
        }
    }
    Close();
    return true;
}

void AnalyzerSession::ReadBackRun::Close()
{
    ended_ = true;
    // Each chunk never asked is recorded as failed with nothing received; chunk k expects the
    // smaller of READ_CHUNK_SIZE and the bytes left from its start.
    for (int k = chunk_; k < READ_CHUNK_COUNT; ++k)
        result_.failedChunks.push_back({k, 0, std::min(READ_CHUNK_SIZE, SAMPLE_COUNT - READ_CHUNK_SIZE * k), 0});

    // An analyzer that stopped answering would only let REQ_READ_DONE time out as well.
    if (result_.end == ReadBackEnd::Complete || result_.end == ReadBackEnd::Stopped ||
        result_.end == ReadBackEnd::NotOpen) {
        std::array<std::uint8_t, READ_DONE_LENGTH> done{};
        result_.readDone = session_.Request(DIR_IN, REQ_READ_DONE, params_, done.data(), READ_DONE_LENGTH);
    }
    // For a run begun without a session, the REQ_READ_DONE result is dropped, since that request
    // never reached a device.
    if (!wasOpen_)
        result_.readDone.reset();
    // The hook sees the final result while this run's Operation still holds, before any disconnect
    // callback.
    if (hooks_.finished)
        hooks_.finished(result_);
}
