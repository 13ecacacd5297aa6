// Blanks: the space and the tab, which the reading rules pass over around values and in lines of nothing else.
#pragma once

#include <string_view>

/// A space or a tab.
constexpr bool IsBlank(char c) noexcept
{
    return c == ' ' || c == '\t';
}

/// An empty line, or one of blanks only: "" and " \t" are blank lines, " x" is not.
constexpr bool IsBlankLine(std::string_view line) noexcept
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}
