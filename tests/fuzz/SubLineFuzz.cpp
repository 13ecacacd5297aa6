// Fuzzes SplitSubLine and ParseSubLine against the cutting steps done by hand, and the output line read back.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/IntText.h"
#include "core/MicroDvd.h"
#include "core/SubList.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

/// The cutting steps with 1-based positions as they are stated; none when the line is malformed.
std::optional<TSubLineParts> ReferenceSplit(std::string_view line)
{
    const std::size_t n = line.size();
    std::size_t p = 1;
    int c = 0;
    while (p <= n && c < 2) {
        if (line[p - 1] == '}')
            ++c;
        ++p;
    }
    TSubLineParts parts;
    parts.Text = line.substr(p - 1);

    std::string w(line);
    if (!w.empty())
        w.pop_back();
    if (!w.empty())
        w.erase(0, 1);
    if (const std::size_t brace = w.find('{'); brace != std::string::npos)
        w.erase(brace, 1);
    const std::size_t close = w.find('}');
    if (close == std::string::npos)
        return std::nullopt;
    w[close] = ' ';
    parts.Head = p > 4 ? w.substr(0, p - 4) : std::string();
    return parts;
}

/// The value of a frame text, or the message that rejects it.
struct TFrame {
    std::int32_t Value = 0;
    std::optional<std::string> Error;
};

TFrame ReadFrame(std::string_view text)
{
    TFrame frame;
    frame.Error = Rejection([&] { frame.Value = TextToInt(text); });
    return frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::optional<TSubLineParts> expected = ReferenceSplit(line);

    TSubLineParts parts;
    const std::optional<std::string> splitError = Rejection([&] { parts = SplitSubLine(line); });
    if (expected)
        FUZZ_CHECK(!splitError && parts.Text == expected->Text && parts.Head == expected->Head);
    else
        FUZZ_CHECK(splitError && !splitError->empty());

    // One record already in the list: a rejected line must leave it alone and add nothing.
    TSubList subs;
    subs.Add(7, 9, "before");
    const std::optional<std::string> error = Rejection([&] { ParseSubLine(line, subs); });
    FUZZ_CHECK(subs.Items(0).Start == 7 && subs.Items(0).Stop == 9 && subs.Items(0).Text == "before");
    if (!expected) {
        FUZZ_CHECK(error.has_value());
        FUZZ_CHECK(subs.Count() == 1);
        return 0;
    }

    const std::string& head = expected->Head;
    const std::size_t blank = head.find(' ');
    const std::size_t b = blank == std::string::npos ? 0 : blank + 1;
    const TFrame start = ReadFrame(b > 1 ? std::string_view(head).substr(0, b - 1) : std::string_view());
    const TFrame stop = start.Error ? TFrame{} : ReadFrame(std::string_view(head).substr(std::min(b, head.size())));
    const std::optional<std::string> expectedError = start.Error ? start.Error : stop.Error;
    if (expectedError) {
        FUZZ_CHECK(error == expectedError);
        FUZZ_CHECK(subs.Count() == 1);
        return 0;
    }
    FUZZ_CHECK(!error.has_value());
    FUZZ_CHECK(subs.Count() == 2);
    const TSub& sub = subs.Items(1);
    FUZZ_CHECK(sub.Start == start.Value);
    FUZZ_CHECK(sub.Stop == stop.Value);
    FUZZ_CHECK(sub.Text == expected->Text);

    // The output line of unchanged values reads back as the same record, whatever the text holds.
    const std::string separator = data[0] % 2 ? "," : ".";
    const std::string out = SubOutputLine(sub.Start, sub.Stop, sub.Text, separator);
    TSubList again;
    ParseSubLine(out, again);
    FUZZ_CHECK(again.Count() == 1);
    FUZZ_CHECK(again.Items(0).Start == sub.Start && again.Items(0).Stop == sub.Stop && again.Items(0).Text == sub.Text);
    return 0;
}
