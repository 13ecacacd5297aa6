#include "cli/Options.h"

#include "core/Error.h"
#include "files/FileExt.h"

const char* const UsageLine =
    "usage: kalvero-retime --first VALUE --last VALUE [--format sub|srt] [--output FILE] INPUT";

std::string HelpText()
{
    return std::string(UsageLine) + "\n"
           "\n"
           "Re-times a MicroDVD (.sub) or SubRip (.srt) subtitle file: every start and end value is mapped along\n"
           "one straight line that takes the smallest start of the file to the first VALUE and the largest start\n"
           "to the last VALUE. The result is exactly the file that the Kalvero window saves after Convert.\n"
           "\n"
           "  --first VALUE    the new value of the first subtitle: a frame number (.sub) or hh:mm:ss,mmm (.srt)\n"
           "  --last VALUE     the new value of the last subtitle, in the same form\n"
           "  --format sub|srt the format of INPUT; by default its extension, \".sub\" or \".srt\" exactly\n"
           "  --output FILE    write the result to FILE, replacing it only once the whole result is written;\n"
           "                   standard output when absent or \"-\"\n"
           "  --help           show this text\n"
           "  --version        show the version\n"
           "\n"
           "Exit codes: 0 done; 1 the file, a value or the writing failed (one line on standard error, and FILE\n"
           "untouched); 2 the command line is malformed.\n";
}

namespace {

/// The value of an option given as "--name VALUE" or "--name=VALUE"; i moves past what it used.
std::string_view TakeValue(const std::vector<std::string_view>& args, std::size_t& i, std::string_view name,
                           std::optional<std::string_view> inlineValue)
{
    if (inlineValue)
        return *inlineValue;
    // The next argument is the value even when it begins with "-": "--first -5" is a frame number.
    if (i + 1 >= args.size())
        throw TError("option " + std::string(name) + " needs a value");
    return args[++i];
}

void SetOnce(std::optional<std::string>& field, std::string_view name, std::string_view value)
{
    if (field)
        throw TError("option " + std::string(name) + " is given twice");
    field = std::string(value);
}

} // namespace

TOptions ParseOptions(const std::vector<std::string_view>& args)
{
    std::optional<std::string> first, last, format, output, input;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            if (input)
                throw TError("only one INPUT may be given");
            input = std::string(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const std::size_t equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const std::optional<std::string_view> inlineValue =
            equals == std::string_view::npos ? std::nullopt : std::optional(arg.substr(equals + 1));
        if ((name == "--help" || name == "--version") && !inlineValue) {
            TOptions options;
            options.Action = name == "--help" ? TAction::Help : TAction::Version;
            return options;
        }
        if (name == "--first")
            SetOnce(first, name, TakeValue(args, i, name, inlineValue));
        else if (name == "--last")
            SetOnce(last, name, TakeValue(args, i, name, inlineValue));
        else if (name == "--format")
            SetOnce(format, name, TakeValue(args, i, name, inlineValue));
        else if (name == "--output")
            SetOnce(output, name, TakeValue(args, i, name, inlineValue));
        else
            throw TError("unknown option " + std::string(arg));
    }

    if (!first)
        throw TError("option --first is missing");
    if (!last)
        throw TError("option --last is missing");
    if (!input)
        throw TError("INPUT is missing");

    TOptions options;
    options.First = std::move(*first);
    options.Last = std::move(*last);
    options.Output = output.value_or("");
    options.Input = std::move(*input);
    if (format) {
        if (*format == "sub")
            options.Format = TFormat::MicroDvd;
        else if (*format == "srt")
            options.Format = TFormat::SubRip;
        else
            throw TError("--format must be sub or srt, not '" + *format + "'");
    } else if (const std::optional<TFormat> byExt = FormatOfExt(ExtractFileExt(options.Input))) {
        options.Format = *byExt;
    } else {
        throw TError("the extension of '" + options.Input + "' is neither .sub nor .srt; name the format with --format sub or --format srt");
    }
    return options;
}
