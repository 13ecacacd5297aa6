// Fuzzes the retiming rule on arbitrary 32-bit inputs against native 80-bit arithmetic, where the machine has it.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/Error.h"
#include "core/Retime.h"
#include "core/SubList.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/References.h"

namespace {

/// The control settings of the floating-point unit: rounding, precision and exception masks.
struct TFpControl {
    int Round = 0;
    std::uint16_t X87 = 0;
    std::uint32_t Sse = 0;
    bool operator==(const TFpControl&) const = default;
};

TFpControl ReadFpControl()
{
    TFpControl c;
    c.Round = std::fegetround();
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fnstcw %0" : "=m"(c.X87));
    __asm__ volatile("stmxcsr %0" : "=m"(c.Sse));
    c.Sse &= ~0x3Fu; // the status flags, checked on their own
#endif
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    TFuzzBytes bytes(data, size);
    std::int32_t v = bytes.Int32();
    TRange range;
    range.Min = bytes.Int32();
    range.Max = bytes.Int32();
    std::int32_t first = bytes.Int32();
    std::int32_t last = bytes.Int32();
    // Small values meet exact ties, equal starts and tiny quotients far more often than random 32-bit ones.
    const std::uint8_t small = bytes.Byte();
    int bit = 0;
    for (std::int32_t* x : {&v, &range.Min, &range.Max, &first, &last})
        if (small & (1 << bit++))
            *x = static_cast<std::int8_t>(*x);

    const TFpControl control = ReadFpControl();
    std::feclearexcept(FE_ALL_EXCEPT);
    std::optional<double> mapped;
    std::int64_t newValue = 0;
    const std::optional<std::string> error = Rejection([&] {
        mapped = MapValue(v, range, first, last);
        newValue = NewValue(*mapped);
    });
    // The rule leaves the floating-point unit as it found it, faults included.
    FUZZ_CHECK(std::fetestexcept(FE_ALL_EXCEPT) == 0);
    FUZZ_CHECK(ReadFpControl() == control);

    const TReferenceMapped expected = ReferenceMap(v, range, first, last);
    FUZZ_CHECK(error == expected.Error);
    if (mapped && NativeExtended) {
        FUZZ_CHECK(std::bit_cast<std::uint64_t>(*mapped) == std::bit_cast<std::uint64_t>(expected.Value));
        FUZZ_CHECK(newValue == static_cast<std::int64_t>(std::nearbyint(expected.Value)));
    }
    // The retimer's short path gives the rule's new value, and its faults.
    std::int64_t retimed = 0;
    FUZZ_CHECK(Rejection([&] { retimed = TRetimer(range, first, last).NewValueOf(v); }) == error);
    FUZZ_CHECK(error || retimed == newValue);
    std::feclearexcept(FE_ALL_EXCEPT);

    // The rest of the bytes are the starts of a list, read as either format.
    const TFormat format = bytes.Byte() % 2 ? TFormat::SubRip : TFormat::MicroDvd;
    TSubList subs;
    TRange own;
    while (!bytes.Rest().empty()) {
        const std::int32_t start = bytes.Int32();
        subs.Add(start, 0, "");
        if (format == TFormat::SubRip && start <= 0)
            continue;
        if (start < own.Min)
            own.Min = start;
        if (start > own.Max)
            own.Max = start;
    }
    const TRange got = ReferenceRange(subs, format);
    FUZZ_CHECK(got.Min == own.Min && got.Max == own.Max);
    return 0;
}
