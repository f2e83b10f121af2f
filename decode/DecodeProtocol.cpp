/*
 * Carries decode run requests and the decoder catalog between processes as lines of tagged fields,
 * each written by LineWriter and split again by SplitLine. A request is header lines closed by
 * "samples", then frames, each a "units N" line followed by N times the unit size of raw bytes,
 * and finally an "end" line. RunRequestReader pulls bytes through its read_ callback into one
 * buffer that Line and Bytes share, so Header must be called first and Next after it, once per
 * frame until it reports the end. The catalog lists each decoder's lines after that decoder's own
 * line and closes with "end".
 */
#include "DecodeProtocol.h"

#include <algorithm>

namespace decode_protocol {
namespace {

// Any type the switch does not return for, String included, comes out as "string".
const char* TypeName(OptionType type)
{
    switch (type) {
    case OptionType::Integer:
        return "integer";
    case OptionType::Float:
        return "float";
    case OptionType::String:
        break;
    }
    return "string";
}

// An unknown name gives nullopt, which makes ParseCatalog reject that option line.
std::optional<OptionType> TypeFromName(std::string_view name)
{
    if (name == "string")
        return OptionType::String;
    if (name == "integer")
        return OptionType::Integer;
    if (name == "float")
        return OptionType::Float;
    return std::nullopt;
}

// The next line of a text and what follows it; nullopt at the end or before an unfinished line.
std::optional<std::string_view> NextLine(std::string_view& text)
{
    // For "a\nb" it gives "a" and leaves "b"; the next call gives nullopt, so an unfinished last
    // line is never returned.
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline + 1);
    return line;
}

}  // namespace

// Option and channel lines follow their decoder line because Header attaches them to the decoder
// read last.
std::string EncodeRunRequest(const RunRequest& request)
{
    std::string out;
    LineWriter(out, "rate").Unsigned(request.rateHz).End();
    LineWriter(out, "chunk").Unsigned(request.chunkSamples).End();
    LineWriter(out, "unit").Unsigned(request.unitSize).Number(request.channelCount).End();
    LineWriter(out, "total").Unsigned(request.totalSamples).End();
    for (const DecoderSetup& setup : request.stack) {
        LineWriter(out, "decoder").Field(setup.id).End();
        for (const auto& [id, value] : setup.options)
            LineWriter(out, "option").Field(id).Field(value).End();
        for (const auto& [id, index] : setup.channels)
            LineWriter(out, "channel").Field(id).Number(index).End();
    }
    // Channel names and the stack and shown texts are sent only when no decoder stack is given.
    if (request.stack.empty()) {
        LineWriter names(out, "names");
        for (const std::string& name : request.channelNames)
            names.Field(name);
        names.End();
        LineWriter(out, "stack").Field(request.stackText).End();
        LineWriter(out, "shown").Field(request.shownText).End();
    }
    LineWriter(out, "samples").End();
    return out;
}

// The caller follows this line with count times the unit size of raw bytes, which Next reads
// through Bytes.
std::string EncodeFrameStart(std::uint64_t count)
{
    std::string out;
    LineWriter(out, "units").Unsigned(count).End();
    return out;
}

// Returns false when read_ gives 0 bytes, which Line takes as the end of the input.
bool RunRequestReader::Fill()
{
    // What was taken goes, so that the buffer holds one block at most.
    buffer_.erase(0, at_);
    at_ = 0;
    char block[65536];
    const std::size_t n = read_(block, sizeof block);
    buffer_.append(block, n);
    return n > 0;
}

// The line comes back without its newline, and at_ moves past it.
std::optional<std::string> RunRequestReader::Line()
{
    for (;;) {
        const std::size_t newline = buffer_.find('\n', at_);
        if (newline != std::string::npos) {
            std::string line = buffer_.substr(at_, newline - at_);
            at_ = newline + 1;
            return line;
        }
        // A header line is short: a long run of bytes without a newline is no request.
        if (buffer_.size() - at_ > 65536 || !Fill())
            return std::nullopt;
    }
}

// For count 100000 with 3000 bytes buffered, those 3000 are copied and the remaining 97000 are
// read straight into `into`. A read_ result of 0 before the count is reached gives false, with
// `into` only partly filled.
bool RunRequestReader::Bytes(std::size_t count, std::string& into)
{
    // The caller's string is reused from frame to frame: one of the same size is overwritten as it
    // is, not cleared and zero-filled first.
    if (into.size() != count)
        into.resize(count);
    const std::size_t buffered = std::min(count, buffer_.size() - at_);
    buffer_.copy(into.data(), buffered, at_);
    at_ += buffered;
    // The rest straight from the input, without passing through the buffer.
    for (std::size_t done = buffered; done < count;) {
        const std::size_t n = read_(into.data() + done, count - done);
        if (n == 0)
            return false;
        done += n;
    }
    return true;
}

// A line that is unknown, has the wrong number of fields or holds a value out of range fails the
// whole request. A repeated header line overwrites the earlier value, while each decoder line adds
// a further stack entry.
RunRequestReader::Request RunRequestReader::Header()
{
    Request read;
    RunRequest& request = read.header;
    while (const std::optional<std::string> line = Line()) {
        const std::vector<std::string> f = SplitLine(*line);
        const std::string& tag = f[0];
        // Each ParseUnsigned or ParseInt result is checked before it is dereferenced, so a field
        // that does not parse makes the line a bad line.
        if (tag == "rate" && f.size() == 2 && ParseUnsigned(f[1])) {
            request.rateHz = *ParseUnsigned(f[1]);
        } else if (tag == "chunk" && f.size() == 2 && ParseUnsigned(f[1])) {
            request.chunkSamples = *ParseUnsigned(f[1]);
        } else if (tag == "unit" && f.size() == 3 && ParseUnsigned(f[1]) && ParseInt(f[2]) &&
                   *ParseUnsigned(f[1]) >= 1 && *ParseUnsigned(f[1]) <= 8 && *ParseInt(f[2]) >= 1 &&
                   static_cast<std::uint64_t>(*ParseInt(f[2])) <= *ParseUnsigned(f[1]) * 8) {
            request.unitSize = static_cast<std::size_t>(*ParseUnsigned(f[1]));
            request.channelCount = *ParseInt(f[2]);
        } else if (tag == "total" && f.size() == 2 && ParseUnsigned(f[1])) {
            request.totalSamples = *ParseUnsigned(f[1]);
        } else if (tag == "decoder" && f.size() == 2) {
            request.stack.push_back({f[1], {}, {}});
        } else if (tag == "option" && f.size() == 3 && !request.stack.empty()) {
            request.stack.back().options[f[1]] = f[2];
        } else if (tag == "channel" && f.size() == 3 && !request.stack.empty() && ParseInt(f[2])) {
            request.stack.back().channels[f[1]] = *ParseInt(f[2]);
        } else if (tag == "names" && f.size() <= 65) {
            request.channelNames.assign(f.begin() + 1, f.end());
        } else if (tag == "stack" && f.size() == 2) {
            request.stackText = f[1];
        } else if (tag == "shown" && f.size() == 2) {
            request.shownText = f[1];
        } else if (tag == "samples" && f.size() == 1) {
            return read;
        } else {
            return Failure{"the decode request has a bad line: " + line->substr(0, 200)};
        }
    }
    return Failure{"the decode request ends before its samples"};
}

// unitSize must not be 0, since it divides MAX_FRAME_BYTES; Header accepts only 1 to 8.
RunRequestReader::Frame RunRequestReader::Next(std::size_t unitSize, std::string& samples)
{
    const std::optional<std::string> line = Line();
    if (!line)
        return Failure{"the decode request ends before the end of its samples"};
    const std::vector<std::string> f = SplitLine(*line);
    Frame frame;
    if (f.size() == 1 && f[0] == "end") {
        frame.end = true;
        return frame;
    }
    const std::optional<std::uint64_t> count = f.size() == 2 && f[0] == "units" ? ParseUnsigned(f[1]) : std::nullopt;
    // Checking against MAX_FRAME_BYTES divided by unitSize keeps count times unitSize within
    // MAX_FRAME_BYTES, so the product cannot overflow.
    if (!count || *count > MAX_FRAME_BYTES / unitSize)
        return Failure{"the decode request has a bad frame: " + line->substr(0, 200)};
    if (!Bytes(static_cast<std::size_t>(*count * unitSize), samples))
        return Failure{"the decode request ends within a frame of its samples"};
    return frame;
}

// Option lines carry id, description, type and default, then any allowed values; row lines carry
// their class indices as numbers. Missing lines come after every decoder.
std::string EncodeCatalog(const std::vector<DecoderInfo>& decoders, const std::vector<MissingDecoder>& missing)
{
    std::string out;
    for (const DecoderInfo& d : decoders) {
        LineWriter(out, "decoder").Field(d.id).Field(d.name).Field(d.longName).Field(d.desc).End();
        LineWriter inputs(out, "inputs");
        for (const std::string& i : d.inputs)
            inputs.Field(i);
        inputs.End();
        LineWriter outputs(out, "outputs");
        for (const std::string& o : d.outputs)
            outputs.Field(o);
        outputs.End();
        for (const DecoderChannel& c : d.channels)
            LineWriter(out, "channel").Field(c.id).Field(c.name).Field(c.desc).Field(c.required ? "required" : "optional").End();
        for (const DecoderOption& o : d.options) {
            LineWriter option(out, "option");
            option.Field(o.id).Field(o.desc).Field(TypeName(o.type)).Field(o.defaultValue);
            for (const std::string& v : o.values)
                option.Field(v);
            option.End();
        }
        for (const AnnotationClass& c : d.annotations)
            LineWriter(out, "class").Field(c.id).Field(c.desc).End();
        for (const AnnotationRow& r : d.rows) {
            LineWriter row(out, "row");
            row.Field(r.id).Field(r.desc);
            for (const int c : r.classes)
                row.Number(c);
            row.End();
        }
    }
    for (const auto& [id, why] : missing)
        LineWriter(out, "missing").Field(id).Field(why).End();
    LineWriter(out, "end").End();
    return out;
}

// The result holds decoders and missing entries only once the "end" line is reached; text without
// it fails.
ParsedCatalog ParseCatalog(std::string_view text)
{
    ParsedCatalog parsed;
    std::vector<DecoderInfo>& decoders = parsed.decoders;
    while (const std::optional<std::string_view> line = NextLine(text)) {
        std::vector<std::string> f = SplitLine(*line);
        const std::string& tag = f[0];
        // Whatever follows "end" is ignored.
        if (tag == "end")
            return parsed;
        const bool ok = [&] {
            if (tag == "missing" && f.size() == 3) {
                parsed.missing.emplace_back(f[1], f[2]);
                return true;
            }
            if (tag == "decoder" && f.size() == 5) {
                DecoderInfo& d = decoders.emplace_back();
                d.id = f[1];
                d.name = f[2];
                d.longName = f[3];
                d.desc = f[4];
                return true;
            }
            // Every tag but decoder and missing belongs to the decoder read last, so it fails when
            // none has been read yet.
            if (decoders.empty())
                return false;
            DecoderInfo& d = decoders.back();
            if (tag == "inputs" || tag == "outputs") {
                (tag == "inputs" ? d.inputs : d.outputs).assign(f.begin() + 1, f.end());
                return true;
            }
            if (tag == "channel" && f.size() == 5) {
                // Any word other than "required" makes the channel optional.
                d.channels.push_back({f[1], f[2], f[3], f[4] == "required"});
                return true;
            }
            // Fields after the fifth become the option's allowed values.
            if (tag == "option" && f.size() >= 5 && TypeFromName(f[3])) {
                d.options.push_back({f[1], f[2], *TypeFromName(f[3]), f[4], {f.begin() + 5, f.end()}});
                return true;
            }
            if (tag == "class" && f.size() == 3) {
                d.annotations.push_back({f[1], f[2]});
                return true;
            }
            if (tag == "row" && f.size() >= 3) {
                AnnotationRow row{f[1], f[2], {}};
                for (std::size_t i = 3; i < f.size(); ++i) {
                    // One class field that is not an integer rejects the whole row line.
                    const std::optional<int> c = ParseInt(f[i]);
                    if (!c)
                        return false;
                    row.classes.push_back(*c);
                }
                d.rows.push_back(std::move(row));
                return true;
            }
            return false;
        }();
        if (!ok)
            return Failure{"the decoder catalog has a bad line: " + std::string(line->substr(0, 200))};
    }
    return Failure{"the decoder catalog ends before its last line"};
}

}  // namespace decode_protocol
