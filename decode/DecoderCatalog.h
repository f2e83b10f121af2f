#pragma once
// The protocol decoders installed with libsigrokdecode, described without any of its types:
// their channels, options and annotation classes and rows. The list comes from the decoder
// process (decode/DecodeProtocol.h), once per process, on the first use. A decoder that hangs
// while it is imported is left out after a few seconds and named (DecodersLeftOut), the others
// listed; a window reads the list from a thread of its own (ListInstalledDecoders).
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Outcome.h"

struct DecoderChannel {
    std::string id;    // what the decoder calls it: "rx", "scl"
    std::string name;  // what it shows: "RX", "SCL"
    std::string desc;
    bool required = false;
};

enum class OptionType { String, Integer, Float };

struct DecoderOption {
    std::string id;
    std::string desc;
    OptionType type = OptionType::String;
    std::string defaultValue;         // as it would be typed
    std::vector<std::string> values;  // the allowed values; empty when any value of the type goes
};

struct AnnotationClass {
    std::string id;  // "rx-data"
    std::string desc;
};

struct AnnotationRow {
    std::string id;
    std::string desc;
    std::vector<int> classes;  // indices into DecoderInfo::annotations
};

struct DecoderInfo {
    std::string id;  // "uart"
    std::string name;
    std::string longName;
    std::string desc;
    std::vector<std::string> inputs;   // "logic" for decoders that read samples
    std::vector<std::string> outputs;  // what a decoder stacked on top can read
    std::vector<DecoderChannel> channels;  // required ones first, then the optional ones
    std::vector<DecoderOption> options;
    std::vector<AnnotationClass> annotations;
    std::vector<AnnotationRow> rows;

    // The row an annotation class is shown in; -1 when the decoder puts it in no row.
    int RowOfClass(int annotationClass) const;
    bool ReadsSamples() const;
};

// A decoder's description found by id, or why there is none.
struct FoundDecoder : Outcome {
    FoundDecoder() = default;
    explicit FoundDecoder(const DecoderInfo* found) : info(found) {}
    const DecoderInfo* info = nullptr;  // nullptr when failed
};

// Finds a decoder's description by id. The programs ask the catalog below (FindDecoder); the
// decoder process asks the library it has loaded.
using DecoderLookup = std::function<FoundDecoder(const std::string& id)>;

// Every installed decoder, sorted by id. Empty when the decoder process could not be started or
// could not list them. Listed once per process; the decoder process loads every decoder for it.
const std::vector<DecoderInfo>& InstalledDecoders();
// One decoder by id; failed when it is not installed or does not load, or when there is no list
// of decoders (the message is then InstalledDecodersListed()'s).
// Before the whole list is asked for, a decoder is described on its own (the decoder process
// loads only it). What it finds stays valid to the end of the process.
FoundDecoder FindDecoder(const std::string& id);
// Describes these decoders with one decoder process, so that FindDecoder finds them without one
// each (a command line that names several).
void DescribeDecoders(const std::vector<std::string>& ids);
// Lists the installed decoders as InstalledDecoders() does, for a thread that a window waits on:
// false once `stop` is set before the list is read (nothing is kept; a later call lists again).
bool ListInstalledDecoders(const std::atomic<bool>& stop);
// One line for each installed decoder left out of the list because it did not load in time:
// "protocol decoder 'x' did not load within 5 s".
std::vector<std::string> DecodersLeftOut();
// Ok when the decoders were listed; otherwise why not, in one line (the decoder process's path
// and why it could not be started, or how it ended).
Outcome InstalledDecodersListed();
