#include "cli/BatchRetime.h"

#include <optional>
#include <utility>

#include "cli/LineOutput.h"
#include "files/FileBytes.h"
#include "files/InputText.h"

// The text is read as the window reads it (TInputText), mapped, in pieces of at most a megabyte that end at line
// breaks, each made as it is read, and converted by the one conversion over pieces (ConvertText) on the processors
// this process may use, straight into the output.

TConversionSetup ConversionSetupOf(const TOptions& options)
{
    TConversionSetup setup;
    setup.Format = options.Format;
    setup.FrameRates = options.Fps;
    return setup;
}

std::vector<std::string> RetimeFile(const TOptions& options, const TBatchShape& shape)
{
    TWorkers workers(shape.Threads);
    // Whether the result replaces the input: the output's name is looked at before the input is opened, so that a
    // file that another program puts in the input's place meanwhile is not taken for a file of its own.
    const bool toFile = !options.Output.empty() && options.Output != "-";
    const std::optional<TFileIdentity> outputBefore = toFile ? TFileIdentity::OfName(options.Output) : std::nullopt;
    const TInputText input(options.Input, options.Format,
                           TReading{shape.PieceBytes, &workers, true, MaxPaneText, false, shape.Threads + 1});
    // Then the name must still lead to the very file read, unchanged, when it is replaced.
    std::optional<TExpectedTarget> expected;
    if (toFile && input.Identity() && (options.InPlace || (outputBefore && outputBefore->SameFile(*input.Identity()))))
        expected = TExpectedTarget{*input.Identity(), ChangedWhileRead(options.Input).what()};
    TLineOutput output(options.Output, input.Form(), shape.OutputBytes, std::move(expected));
    return ConvertText(
               input, ConversionSetupOf(options), [&] { return RetimeValuesOf(options, options.Format); }, workers,
               output)
        .Texts;
}
