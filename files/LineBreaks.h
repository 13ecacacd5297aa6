// Finding line breaks in a text: a LF, a CR LF pair and a lone CR each end a line.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

/// Where a line ends, and where the next one begins: after its LF, CR LF or lone CR. Both are npos without a further break.
struct TLineEnd {
    std::size_t End;
    std::size_t Next;
};

/// The line breaks of a text, found from left to right. The next CR and the next LF are each searched with memchr and
/// kept until a line passes them, so every byte is looked at about twice, however the lines end.
class TLineBreaks {
public:
    /// Breaks at or after from.
    explicit TLineBreaks(std::string_view text, std::size_t from = 0)
        : FText(text), FCr(Find('\r', from)), FLf(Find('\n', from))
    {
    }

    /// The end of the line that begins at start; lines are asked for in order, each from where the one before ended.
    TLineEnd After(std::size_t start)
    {
        if (FCr < start)
            FCr = Find('\r', start);
        if (FLf < start)
            FLf = Find('\n', start);
        const std::size_t brk = std::min(FCr, FLf);
        if (brk == std::string_view::npos)
            return {brk, brk};
        // CR LF is one break; LF CR is two.
        const bool crLf = brk == FCr && FLf == brk + 1;
        return {brk, brk + (crLf ? 2 : 1)};
    }

private:
    std::size_t Find(char c, std::size_t from) const
    {
        if (from >= FText.size())
            return std::string_view::npos;
        const void* found = std::memchr(FText.data() + from, c, FText.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - FText.data())
                     : std::string_view::npos;
    }

    std::string_view FText;
    std::size_t FCr;
    std::size_t FLf;
};

/// How many lines a text has; a final line break opens no further line: "" -> 0, "a\r\nb" -> 2, "a\n\r" -> 2.
inline std::size_t CountLines(std::string_view text)
{
    std::size_t count = 0;
    TLineBreaks breaks(text);
    for (std::size_t start = 0; start < text.size(); ++count)
        start = breaks.After(start).Next;
    return count;
}
