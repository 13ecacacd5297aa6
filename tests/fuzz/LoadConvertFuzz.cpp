// Fuzzes the window's Load and Convert: file bytes and two typed values in, output lines or one error out, each line
// held to the slow references.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Conversion.h"
#include "core/Error.h"
#include "core/NumberText.h"
#include "core/Retime.h"
#include "core/SubList.h"
#include "core/SubRip.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"
#include "tests/fuzz/SrtTimingReference.h"
#include "files/FileLines.h"
#include "files/InputText.h"
#include "files/Loading.h"

namespace {

bool FitsInt32(std::int64_t v)
{
    return v >= INT32_MIN && v <= INT32_MAX;
}

/// The lines as the reading rules hand them to the parser.
std::vector<std::string> FileLines(TFormat format, const std::string& fileName)
{
    const TInputText input(fileName, format);
    std::vector<std::string> lines;
    for (const std::string_view piece : input.Pieces()) {
        if (ForEachFileLine(format, piece, [&](std::string_view line) { lines.emplace_back(line); }) < piece.size())
            break;
    }
    return lines;
}

/// The line as the output rule writes it back when its values stay as they are.
bool IsWellFormed(TFormat format, const std::string& line, const TSub& sub)
{
    if (format == TFormat::MicroDvd)
        return line == "{" + std::to_string(sub.Start) + "}{" + std::to_string(sub.Stop) + "}" + std::string(sub.Text);
    return sub.Start > 0 && line.substr(0, 12) == MsToTime(sub.Start) && line.substr(12, 5) == " --> " &&
           line.substr(17, 12) == MsToTime(sub.Stop);
}

/// The output line with the new values by the processor's 80-bit arithmetic and the texts by the slow references.
std::string ReferenceOutputLine(TFormat format, const std::string& line, const TSub& sub, bool kept, TRange range,
                                std::int32_t first, std::int32_t last, const std::string& separator)
{
    const auto newValue = [&](std::int32_t v) {
        return static_cast<std::int64_t>(std::nearbyint(ReferenceMap(v, range, first, last).Value));
    };
    if (kept)
        return line;
    const std::int64_t newStart = newValue(sub.Start);
    const std::int64_t newStop = newValue(sub.Stop);
    if (format == TFormat::MicroDvd)
        return "{" + ReferenceNumberToText(newStart, separator) + "}{" + ReferenceNumberToText(newStop, separator) +
               "}" + std::string(sub.Text);
    if (sub.Start <= 0)
        return line;
    // New values outside 32 bits are written whole, and whatever followed the end time code stays.
    const std::string tail(ReferenceSrtTiming(line, line.find("-->")).Tail());
    return ReferenceMsToTime(newStart) + " --> " + ReferenceMsToTime(newStop) + tail;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzBytes bytes(data, size);
    const std::uint8_t mode = bytes.Byte();
    const TFormat format = mode & 1 ? TFormat::SubRip : TFormat::MicroDvd;
    // Typed values, or the file's own smallest and largest start, which must give every well-formed line back.
    const bool ownRange = mode & 2;
    const std::string separator = mode & 4 ? "," : ".";
    std::string firstText, lastText;
    if (!ownRange) {
        firstText = bytes.Text(24);
        lastText = bytes.Text(24);
    }
    const TFuzzFile file(bytes.Rest());

    std::string original;
    TSubList subs;
    std::int32_t first = 0, last = 0;
    // Reading, parsing and the two values may each end the job with its one error.
    const auto readJob = [&] {
        LoadSubtitles(file.Name(), format, original, subs);
        if (ownRange) {
            const TRange own = ReferenceRange(subs, format);
            firstText = format == TFormat::MicroDvd ? NumberToText(own.Min) : MsToTime(own.Min);
            lastText = format == TFormat::MicroDvd ? NumberToText(own.Max) : MsToTime(own.Max);
        }
        first = ValueFromText(format, firstText);
        last = ValueFromText(format, lastText);
    };
    if (Rejection(readJob))
        return 0;

    const TRange range = ReferenceRange(subs, format);
    const std::int64_t width = std::int64_t(range.Max) - range.Min;
    std::vector<std::string> out;
    const auto addLine = [&](std::string_view line) { out.emplace_back(line); };
    const std::optional<std::string> error =
        Rejection([&] { ConvertSubs(subs, format, first, last, separator, addLine); });
    // A fault comes only from a zero width, and before any line is handed on, kept lines included.
    FUZZ_CHECK(error.has_value() == (static_cast<std::uint32_t>(width) == 0));
    if (error) {
        FUZZ_CHECK(*error == "Invalid floating point operation" || *error == "Floating point division by zero");
        FUZZ_CHECK(out.empty());
        return 0;
    }
    FUZZ_CHECK(static_cast<int>(out.size()) == subs.Count());

    const std::vector<std::string> lines = FileLines(format, file.Name());
    FUZZ_CHECK(static_cast<int>(lines.size()) == subs.Count());
    for (int i = 0; i < subs.Count(); ++i) {
        const TSub& sub = subs.Items(i);
        const std::string& line = lines[i];
        // A blank MicroDVD line and a first-line frame-rate header are kept, and they alone.
        const bool kept = subs.IsKept(i);
        FUZZ_CHECK(kept == (format == TFormat::MicroDvd && ReferenceKeptSubLine(line, i == 0)));
        // A plain line, a kept line, or a timing line that starts at zero or before, comes back byte for byte.
        if ((format == TFormat::SubRip && sub.Start <= 0) || kept)
            FUZZ_CHECK(out[i] == line);
        // The file's own range maps every value onto itself, so a well-formed line comes back unchanged.
        const bool noWrap = width > 0 && FitsInt32(width) && FitsInt32(std::int64_t(sub.Start) - range.Min) &&
                            FitsInt32(std::int64_t(sub.Stop) - range.Min);
        if (ownRange && noWrap && IsWellFormed(format, line, sub))
            FUZZ_CHECK(out[i] == line);
        if (NativeExtended)
            FUZZ_CHECK(out[i] == ReferenceOutputLine(format, line, sub, kept, range, first, last, separator));
    }
    return 0;
}
