#include "ui/PaneText.h"

#include "core/Error.h"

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
    const bool holdsNul = line.find('\0') != std::string_view::npos;
    line = BeforeNul(line);
    if (FText.empty() || FText.back() == '\n' || FText.back() == '\r') {
        FText.append(line);
        if (!holdsNul)
            FText.append("\r\n");
    } else {
        // The text ends inside a line: the new line goes on a line of its own.
        FText.append("\r\n");
        FText.append(line);
    }
}

void TPaneText::SetText(std::string_view text)
{
    FText.assign(BeforeNul(text));
    FStarts.assign(1, 0);
    FIndexed = 0;
}

void TPaneText::IndexLines() const
{
    for (std::size_t i = FIndexed; i < FText.size(); ++i) {
        const char c = FText[i];
        if (c == '\r') {
            FStarts.push_back(i + 1);
        } else if (c == '\n') {
            // The LF of a CR LF pair moves the start the CR opened; a LF of its own opens one.
            if (i > 0 && FText[i - 1] == '\r')
                FStarts.back() = i + 1;
            else
                FStarts.push_back(i + 1);
        }
    }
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
    if (index < 0 || index >= LineCount())
        throw TError("List index out of bounds (" + std::to_string(index) + ")");
    const std::size_t start = FStarts[index];
    std::size_t end = FText.size();
    if (static_cast<std::size_t>(index) + 1 < FStarts.size()) {
        // Strip the line break: LF, CR LF or a lone CR.
        end = FStarts[index + 1];
        if (FText[end - 1] == '\n')
            --end;
        if (end > start && FText[end - 1] == '\r')
            --end;
    }
    return FText.substr(start, end - start);
}

const std::string& TPaneText::Text() const noexcept
{
    return FText;
}
