/*
 * Judges from the first bytes of a file whether it is really WebVTT, SubViewer or SubRip, and ends
 * the message of a rejected line with that guess. WithFormatHint asks FormatHint, which takes
 * lines off its own view of the head and tests the first one that is not blank. An empty hint
 * means nothing was recognised, and the failure then goes back unchanged.
 */
#include "files/FormatHint.h"

#include "core/Blanks.h"
#include "core/SubRip.h"
#include "files/TextForm.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Takes the next line off text: a line ends at CR LF, LF or a lone CR.
std::string_view TakeLine(std::string_view& text)
{
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        // With a CR as the last byte the substr is one byte long and no CR LF, so one byte goes
        // and text is left empty.
        text.remove_prefix(end + (text.substr(end, 2) == "\r\n" ? 2 : 1));
    }
    return line;
}

/// Digits, with blanks around them allowed: "12", " 12 ".
bool IsCounterLine(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && IsBlank(line[i]))
        ++i;
    const std::size_t digits = i;
    while (i < line.size() && IsDigit(line[i]))
        ++i;
    if (i == digits)
        return false;
    return IsBlankLine(line.substr(i));
}

/// A line that ParseSrtLine reads as a timing line.
bool IsSrtTimingLine(std::string_view line)
{
    if (line.find("-->") == std::string_view::npos)
        return false;
    try {
        SplitSrtTiming(line);
        return true;
    } catch (const TError&) {
        return false;
    }
}

/// "00:00:01.00,00:00:04.00": SubViewer's timing line, hundredths after the dot.
bool IsSubViewerTiming(std::string_view line)
{
    static constexpr std::string_view Pattern = "00:00:00.00,00:00:00.00";
    if (line.size() < Pattern.size())
        return false;
    // A 0 in the pattern stands for any digit, and the other characters must match exactly; what
    // follows the first 23 characters is not looked at.
    for (std::size_t i = 0; i < Pattern.size(); ++i) {
        if (Pattern[i] == '0' ? !IsDigit(line[i]) : line[i] != Pattern[i])
            return false;
    }
    return true;
}

} // namespace

std::string HeadOfText(const std::vector<std::string_view>& pieces)
{
    std::string head;
    for (std::size_t i = 0; i < pieces.size() && head.size() < FormatHintHead; ++i)
        head.append(pieces[i].substr(0, FormatHintHead - head.size()));
    return head;
}

std::string FormatHint(TFormat format, std::string_view head, THintFor hintFor)
{
    head = head.substr(0, FormatHintHead);
    if (head.starts_with(Utf8Mark))
        head.remove_prefix(Utf8Mark.size());
    if (format == TFormat::SubRip) {
        // A WebVTT file starts with its signature, alone or followed by a blank and more.
        const bool webVtt = head.starts_with("WEBVTT") &&
                            (head.size() == 6 || IsBlank(head[6]) || head[6] == '\r' || head[6] == '\n');
        return webVtt ? "(the file looks like WebVTT)" : "";
    }
    std::string_view first;
    // When every line is blank, first ends up blank too and passes none of the tests below.
    while (!head.empty() && IsBlankLine(first = TakeLine(head))) {
    }
    if (first.starts_with("[INFORMATION]") || IsSubViewerTiming(first))
        return "(the file looks like SubViewer)";
    // The second line is taken only after a counter, and directly: "1", a blank line and then a
    // timing line give no hint.
    if (IsCounterLine(first) && IsSrtTimingLine(TakeLine(head)))
        return hintFor == THintFor::BatchTool ? "(the file looks like SubRip: try --format srt)"
                                              : "(the file looks like SubRip)";
    return "";
}

TError WithFormatHint(const TError& failure, TFormat format, std::string_view head, THintFor hintFor)
{
    if (!failure.Line())
        return failure;
    const std::string hint = FormatHint(format, head, hintFor);
    if (hint.empty())
        return failure;
    // The new error is made from the message alone, so the line number has to be set again.
    TError hinted(std::string(failure.what()) + " " + hint);
    hinted.SetLine(*failure.Line());
    return hinted;
}
