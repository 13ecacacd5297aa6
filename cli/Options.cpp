#include "cli/Options.h"

#include <getopt.h>

#include "core/Error.h"
#include "files/FileExt.h"

const char* const UsageLine =
    "Usage: kalvero-retime --first VALUE --last VALUE [--format sub|srt] [--output FILE] INPUT";

std::string HelpText()
{
    return std::string(UsageLine) + "\n"
           "\n"
           "Re-times a MicroDVD (.sub) or SubRip (.srt) subtitle file: every start and end value is mapped along\n"
           "one straight line that takes the smallest start of the file to the first VALUE and the largest start\n"
           "to the last VALUE. The result is exactly the file that the Kalvero window saves after Convert.\n"
           "\n"
           "  -f, --first VALUE     the new value of the first subtitle: a frame number (.sub) or hh:mm:ss,mmm (.srt)\n"
           "  -l, --last VALUE      the new value of the last subtitle, in the same form\n"
           "      --format sub|srt  the format of INPUT; by default its extension, \".sub\" or \".srt\" in any case\n"
           "  -o, --output FILE     write the result to FILE, replacing it only once the whole result is written;\n"
           "                        standard output when absent or \"-\"\n"
           "  -h, --help            show this text\n"
           "  -V, --version         show the version\n"
           "\n"
           "Long options may be shortened where that is unambiguous (--fi), and take their value as --opt VALUE or\n"
           "--opt=VALUE; a value may begin with \"-\" (-f -5). \"--\" ends the options.\n"
           "\n"
           "Exit codes: 0 done; 1 the file, a value or the writing failed (one line on standard error, and FILE\n"
           "untouched); 2 the command line is malformed.\n";
}

namespace {

/// The long options; each also has a short form, but --format.
const option LongOptions[] = {
    {"first", required_argument, nullptr, 'f'},
    {"last", required_argument, nullptr, 'l'},
    {"format", required_argument, nullptr, 'F'},
    {"output", required_argument, nullptr, 'o'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

/// The leading ":" makes a missing value its own answer; values are taken even when they begin with "-".
constexpr const char* ShortOptions = ":f:l:o:hV";

/// "--first" for 'f': options are named by their long form in messages, however they were typed.
std::string OptionName(int code)
{
    for (const option* o = LongOptions; o->name; ++o)
        if (o->val == code)
            return std::string("--") + o->name;
    return std::string("-") + static_cast<char>(code);
}

/// Why getopt_long refused the argument arg: an unknown option, or a prefix of more than one long option.
std::string RefusedOption(std::string_view arg, int code)
{
    if (!arg.starts_with("--"))
        return "unknown option -" + std::string(1, static_cast<char>(code));
    const std::string_view name = arg.substr(2, arg.find('=') - 2);
    int matches = 0;
    for (const option* o = LongOptions; o->name; ++o)
        matches += std::string_view(o->name).starts_with(name);
    if (code != 0)
        return "option " + OptionName(code) + " takes no value";
    if (matches > 1)
        return "option --" + std::string(name) + " is ambiguous";
    return "unknown option --" + std::string(name);
}

void SetOnce(std::optional<std::string>& field, int code, const char* value)
{
    if (field)
        throw TError("option " + OptionName(code) + " is given twice");
    field = std::string(value);
}

} // namespace

TOptions ParseOptions(const std::vector<std::string_view>& args)
{
    // getopt_long reorders its arguments, so it works on copies; argv[0] is the program.
    std::vector<std::string> copies{"kalvero-retime"};
    copies.insert(copies.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    std::optional<std::string> first, last, format, output;
    opterr = 0;
    optind = 0; // a fresh scan, also when called again
    for (;;) {
        const int code = getopt_long(argc, argv.data(), ShortOptions, LongOptions, nullptr);
        if (code == -1)
            break;
        switch (code) {
        case 'h':
        case 'V': {
            TOptions options;
            options.Action = code == 'h' ? TAction::Help : TAction::Version;
            return options;
        }
        case 'f':
            SetOnce(first, code, optarg);
            break;
        case 'l':
            SetOnce(last, code, optarg);
            break;
        case 'F':
            SetOnce(format, code, optarg);
            break;
        case 'o':
            SetOnce(output, code, optarg);
            break;
        case ':':
            throw TError("option " + OptionName(optopt) + " needs a value");
        default:
            // The refused argument is the last one getopt_long looked at.
            throw TError(RefusedOption(argv[optind - 1], optopt));
        }
    }
    if (optind < argc - 1)
        throw TError("only one INPUT may be given");
    const std::optional<std::string> input =
        optind < argc ? std::optional<std::string>(argv[optind]) : std::nullopt;

    if (!first)
        throw TError("option --first is missing");
    if (!last)
        throw TError("option --last is missing");
    if (!input)
        throw TError("INPUT is missing");
    if (output && output->empty())
        throw TError("option --output needs a file name, or - for standard output");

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
