// Every line of a whole input, in order and numbered, as one reading gives them to a parser.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/Error.h"
#include "core/Format.h"
#include "files/FileLines.h"
#include "files/InputText.h"

/// Hands each line of the input's text to onLine(line, number), numbered from 1, up to where the lines stop (a
/// Ctrl+Z that begins a SubRip line, or the cut before a reading fault). A TError that onLine throws is given on with
/// its line number set, unless the file changed meanwhile: a line that another program changed is no fault of the
/// file, and that change is what fails instead. After the last line the change check runs, then the reading fault.
template <class TOnLine>
void ForEachInputLine(const TInputText& input, TFormat format, TOnLine&& onLine)
{
    std::uint64_t number = 0;
    for (const std::string_view piece : input.Pieces()) {
        const std::size_t stop = ForEachFileLine(format, piece, [&](std::string_view line) {
            ++number;
            try {
                onLine(line, number);
            } catch (TError& rejected) {
                rejected.SetLine(number);
                input.CheckUnchanged();
                throw;
            }
        });
        if (stop < piece.size())
            break;
    }
    input.CheckUnchanged();
    input.ThrowFault();
}
