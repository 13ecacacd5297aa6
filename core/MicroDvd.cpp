#include "core/MicroDvd.h"

#include <optional>

#include "core/Error.h"
#include "core/IntText.h"
#include "core/NumberText.h"

TSubLineParts SplitSubLine(std::string_view line)
{
    // p runs (from 0 here) to just after the second "}", or to the end when there are fewer.
    std::size_t p = 0;
    int braces = 0;
    while (p < line.size() && braces < 2) {
        if (line[p] == '}')
            ++braces;
        ++p;
    }

    // The head comes from a working copy without its last and first character and its first "{", whose first
    // "}" becomes the blank between the two numbers. Only the head's own characters of that copy are made.
    const std::string_view work = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view();
    const std::size_t open = work.find('{');
    // Removing a "{" leaves the first "}" where it was among the other characters.
    const std::size_t close = work.find('}');
    if (close == std::string_view::npos) {
        throw TError("'" + std::string(line) + "' is not a valid MicroDVD line");
    }

    TSubLineParts parts;
    parts.Text = line.substr(p);
    // The head is as long as the part before the text, less four characters: "{", "}{" and "}".
    const std::size_t length = p > 3 ? p - 3 : 0;
    parts.Head.reserve(length);
    for (std::size_t i = 0; i < work.size() && parts.Head.size() < length; ++i) {
        if (i != open)
            parts.Head += i == close ? ' ' : work[i];
    }
    return parts;
}

namespace {

/// The two frame texts and the text of a line of the usual shape "{S}{E}T", where S holds neither "{" nor a blank,
/// read straight from the line: the cut of SplitSubLine then makes the head "S E", whose first blank is the one
/// between them. Nothing for any other line.
struct TUsualLine {
    std::string_view Start;
    std::string_view Stop;
    std::string_view Text;
};

std::optional<TUsualLine> UsualLine(std::string_view line)
{
    if (line.size() < 2 || line[0] != '{')
        return std::nullopt;
    const std::size_t close = line.find('}', 1);
    if (close == std::string_view::npos || close + 1 >= line.size() || line[close + 1] != '{')
        return std::nullopt;
    const std::string_view start = line.substr(1, close - 1);
    if (start.find_first_of("{ ") != std::string_view::npos)
        return std::nullopt;
    const std::size_t second = line.find('}', close + 2);
    if (second == std::string_view::npos)
        return std::nullopt;
    return TUsualLine{start, line.substr(close + 2, second - close - 2), line.substr(second + 1)};
}

} // namespace

TSub SubLineRecord(std::string_view line)
{
    // The start is converted first, so that when both are invalid the message names the start.
    if (const std::optional<TUsualLine> usual = UsualLine(line)) {
        const std::int32_t start = TextToInt(usual->Start);
        const std::int32_t stop = TextToInt(usual->Stop);
        return {start, stop, usual->Text};
    }
    TSubLineParts parts = SplitSubLine(line);
    std::string_view head = parts.Head;
    std::size_t blank = head.find(' ');
    std::string_view startText = blank == std::string_view::npos ? std::string_view() : head.substr(0, blank);
    std::string_view stopText = blank == std::string_view::npos ? head : head.substr(blank + 1);
    const std::int32_t start = TextToInt(startText);
    const std::int32_t stop = TextToInt(stopText);
    return {start, stop, parts.Text};
}

void ParseSubLine(std::string_view line, TSubList& subs)
{
    const TSub record = SubLineRecord(line);
    subs.Add(record.Start, record.Stop, record.Text);
}

bool IsFrameRateHeader(std::string_view line)
{
    constexpr std::string_view lead = "{1}{1}";
    if (!line.starts_with(lead))
        return false;
    line.remove_prefix(lead.size());
    const auto digits = [&line] {
        std::size_t n = 0;
        while (n < line.size() && line[n] >= '0' && line[n] <= '9')
            ++n;
        line.remove_prefix(n);
        return n > 0;
    };
    if (!digits())
        return false;
    if (line.empty())
        return true;
    if (line[0] != '.' && line[0] != ',')
        return false;
    line.remove_prefix(1);
    return digits() && line.empty();
}

std::string SubOutputLine(std::int64_t newStart, std::int64_t newStop, std::string_view text,
                          std::string_view decimalSeparator)
{
    std::string line;
    AppendSubOutputLine(line, newStart, newStop, text, decimalSeparator);
    return line;
}

void AppendSubOutputLine(std::string& line, std::int64_t newStart, std::int64_t newStop, std::string_view text,
                         std::string_view decimalSeparator)
{
    line += '{';
    AppendNumberText(line, newStart, decimalSeparator);
    line += "}{";
    AppendNumberText(line, newStop, decimalSeparator);
    line += '}';
    line += text;
}
