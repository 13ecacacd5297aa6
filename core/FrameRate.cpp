#include "core/FrameRate.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

namespace {

const TFrameRate Rates[] = {
    {"23.976", 24000, 1001}, {"24", 24, 1}, {"25", 25, 1},          {"29.97", 30000, 1001},
    {"30", 30, 1},           {"50", 50, 1}, {"59.94", 60000, 1001}, {"60", 60, 1},
};

// How far a factor may lie from a pair's own, relative to it.
constexpr double PairTolerance = 0.0005;

std::uint64_t Gcd(std::uint64_t a, std::uint64_t b)
{
    while (b != 0)
        a = std::exchange(b, a % b);
    return a;
}

TRateFraction Lowest(std::uint64_t num, std::uint64_t den)
{
    const std::uint64_t divisor = Gcd(num, den);
    return {num / divisor, den / divisor};
}

/// Up to 18 decimal digits, nothing else: "1001" -> 1001.
std::optional<std::uint64_t> Digits(std::string_view text)
{
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

/// A decimal (25, 23.976, 0.5) or a fraction (24000/1001) as an exact positive fraction in lowest terms.
std::optional<TRateFraction> ExactRate(std::string_view text)
{
    std::optional<std::uint64_t> num, den;
    if (const std::size_t slash = text.find('/'); slash != std::string_view::npos) {
        num = Digits(text.substr(0, slash));
        den = Digits(text.substr(slash + 1));
    } else {
        const std::size_t point = text.find('.');
        const std::string_view whole = text.substr(0, point);
        const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
        if (whole.empty() || (point != std::string_view::npos && decimals.empty()))
            return std::nullopt;
        // At most 18 digits in all, so the scale stays below 10^18.
        num = Digits(std::string(whole) + std::string(decimals));
        std::uint64_t scale = 1;
        for (std::size_t i = 0; i < decimals.size(); ++i)
            scale *= 10;
        den = scale;
    }
    if (!num || !den || *num == 0 || *den == 0)
        return std::nullopt;
    return Lowest(*num, *den);
}

} // namespace

std::span<const TFrameRate> StandardFrameRates()
{
    return Rates;
}

std::optional<TRateFraction> ReadFrameRate(std::string_view text)
{
    const std::optional<TRateFraction> rate = ExactRate(text);
    if (!rate || text.find('/') != std::string_view::npos)
        return rate;
    for (const TFrameRate& standard : StandardFrameRates()) {
        if (ExactRate(standard.Text) == rate)
            return TRateFraction{std::uint64_t(standard.Num), std::uint64_t(standard.Den)};
    }
    return rate;
}

std::optional<TFraction> RateChangeFactor(TRateFraction from, TRateFraction to)
{
    constexpr std::uint64_t Limit = 2147483647;
    if (from.Num > Limit || from.Den > Limit || to.Num > Limit || to.Den > Limit)
        return std::nullopt;
    // (a / b) / (c / d) = a d / (b c); each product stays below 2^62.
    const TRateFraction factor = Lowest(from.Num * to.Den, from.Den * to.Num);
    if (factor.Num > Limit || factor.Den > Limit)
        return std::nullopt;
    return TFraction{static_cast<std::int32_t>(factor.Num), static_cast<std::int32_t>(factor.Den)};
}

TRetimeValues RateChangeValues(TFraction factor, TFormat format)
{
    // Times shrink by FROM / TO where frame numbers grow by TO / FROM.
    const bool times = format == TFormat::SubRip;
    TRetimeValues values;
    values.First = 0;
    values.Last = times ? factor.Num : factor.Den;
    values.Anchors = {0, times ? factor.Den : factor.Num};
    return values;
}

std::string FrameRateText(TRateFraction rate)
{
    for (const TFrameRate& standard : Rates) {
        if (rate == TRateFraction{std::uint64_t(standard.Num), std::uint64_t(standard.Den)})
            return standard.Text;
    }
    // Whole, then as many decimals as a denominator of twos and fives needs; any other to three, rounded.
    std::uint64_t scale = 1;
    int decimals = 0;
    while ((scale % rate.Den != 0) && decimals < 18) {
        scale *= 10;
        ++decimals;
    }
    std::uint64_t whole = rate.Num / rate.Den;
    const std::uint64_t remainder = rate.Num % rate.Den;
    std::uint64_t fraction = 0;
    if (scale % rate.Den == 0) {
        // Below the scale, at most 10^18.
        fraction = remainder * (scale / rate.Den);
    } else {
        decimals = 3;
        // remainder < Den < 2^63, so a thousand times it is held in 128 bits.
        const unsigned __int128 thousandths = (static_cast<unsigned __int128>(remainder) * 1000 + rate.Den / 2) /
                                              rate.Den;
        fraction = static_cast<std::uint64_t>(thousandths);
        if (fraction == 1000) {
            ++whole;
            fraction = 0;
        }
    }
    std::string text = std::to_string(whole);
    if (decimals > 0) {
        const std::string digits = std::to_string(fraction);
        text += '.';
        text.append(static_cast<std::size_t>(decimals) - digits.size(), '0');
        text += digits;
    }
    return text;
}

THeaderRate ChangeHeaderRate(std::string_view header, const TRateChange& change)
{
    constexpr std::string_view lead = "{1}{1}";
    THeaderRate result{std::string(header)};
    if (!header.starts_with(lead))
        return result;
    std::string number(header.substr(lead.size()));
    const std::size_t separator = number.find_first_of(".,");
    if (separator != std::string::npos)
        number[separator] = '.';
    const std::optional<TRateFraction> rate = ReadFrameRate(number);
    if (!rate)
        return result;
    if (*rate != change.From) {
        result.NamesNew = *rate == change.To;
        return result;
    }
    // The header's own form: its separator.
    std::string to = FrameRateText(change.To);
    if (const std::size_t point = to.find('.'); point != std::string::npos && separator != std::string::npos)
        to[point] = header[lead.size() + separator];
    result.Line = std::string(lead) + to;
    result.Changed = true;
    return result;
}

std::optional<std::string> FrameRatePair(double factor, TFormat format)
{
    const TFrameRate* bestFrom = nullptr;
    const TFrameRate* bestTo = nullptr;
    std::int64_t bestNum = 0, bestDen = 1;
    double nearest = PairTolerance;
    for (const TFrameRate& from : Rates) {
        for (const TFrameRate& to : Rates) {
            if (&from == &to)
                continue;
            // The pair's own factor as an exact fraction: from / to for times, to / from for frame numbers.
            std::int64_t num = std::int64_t(from.Num) * to.Den;
            std::int64_t den = std::int64_t(from.Den) * to.Num;
            if (format == TFormat::MicroDvd)
                std::swap(num, den);
            // A later pair of the same ratio (30 -> 60 after 25 -> 50) never takes the place of the first.
            if (bestFrom && num * bestDen == bestNum * den)
                continue;
            const double distance = std::abs(factor * double(den) / double(num) - 1);
            if (distance < nearest || (!bestFrom && distance <= nearest)) {
                nearest = distance;
                bestFrom = &from;
                bestTo = &to;
                bestNum = num;
                bestDen = den;
            }
        }
    }
    if (!bestFrom)
        return std::nullopt;
    return std::string(bestFrom->Text) + " → " + bestTo->Text + " fps";
}
