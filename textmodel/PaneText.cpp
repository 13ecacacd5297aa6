/*
 * Keeps a pane's text as one string, with two facts worked out on demand: where its lines start
 * and whether it is UTF-8. Replacing the text resets both, while appending forgets only the
 * second, so the next line query scans just the new tail. Const methods fill these caches, so even
 * readers on different threads need a lock around a shared object.
 */
#include "textmodel/PaneText.h"

#include "core/Error.h"
#include "files/LineBreaks.h"
#include "textmodel/Utf8.h"

namespace {

std::string_view BeforeNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

} // namespace

void TPaneText::Clear()
{
    SetText({});
}

void TPaneText::AddLine(std::string_view line)
{
    FUtf8.reset();
    // FStarts and FIndexed stay as they are, which holds only while the bytes already indexed do
    // not change.
    AddOutputTextLine(FText, line);
}

void TPaneText::SetText(std::string_view text)
{
    FUtf8.reset();
    FText.assign(BeforeNul(text));
    FStarts.assign(1, 0);
    FIndexed = 0;
}

void TPaneText::AdoptText(std::string&& text)
{
    FUtf8.reset();
    text.resize(BeforeNul(text).size());
    FText = std::move(text);
    FStarts.assign(1, 0);
    FIndexed = 0;
}

void TPaneText::Make(const std::function<void(std::string&)>& make)
{
    std::string text;
    try {
        // make fills a separate string, so the pane keeps its old text until make returns or
        // throws.
        make(text);
    } catch (...) {
        AdoptText(std::move(text));
        throw;
    }
    AdoptText(std::move(text));
}

void TPaneText::IndexLines() const
{
    // If "a\r" was indexed, the starts are 0 and 2; after "\nb" is appended, the 2 becomes 3
    // instead of a third line opening.
    std::size_t start = FIndexed;
    // A LF appended right after a CR that was counted alone completes that CR LF: the line starts after it.
    if (start > 0 && start < FText.size() && FText[start - 1] == '\r' && FText[start] == '\n')
        FStarts.back() = ++start;
    TLineBreaks breaks(FText, start);
    for (TLineEnd end = breaks.After(start); end.End != std::string_view::npos; end = breaks.After(end.Next))
        FStarts.push_back(end.Next);
    FIndexed = FText.size();
}

int TPaneText::LineCount() const
{
    IndexLines();
    // An empty piece after the last line break is not a line.
    const std::size_t pieces = FStarts.size();
    return static_cast<int>(FStarts.back() == FText.size() ? pieces - 1 : pieces);
}

std::string TPaneText::Line(int index) const
{
    // LineCount also brings FStarts up to date for the reads below.
    if (index < 0 || index >= LineCount())
        throw TError("List index out of bounds (" + std::to_string(index) + ")");
    const std::size_t start = FStarts[index];
    std::size_t end = FText.size();
    if (static_cast<std::size_t>(index) + 1 < FStarts.size()) {
        // Strip the line break: LF, CR LF or a lone CR.
        end = FStarts[index + 1];
        if (FText[end - 1] == '\n')
            --end;
        // For an empty line ended by a LF at offset 0, end is now equal to start, and the check
        // keeps end - 1 from wrapping below zero.
        if (end > start && FText[end - 1] == '\r')
            --end;
    }
    return FText.substr(start, end - start);
}

const std::string& TPaneText::Text() const noexcept
{
    return FText;
}

bool TPaneText::IsUtf8() const
{
    if (!FUtf8)
        FUtf8 = IsValidUtf8(FText);
    return *FUtf8;
}
