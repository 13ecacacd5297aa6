// Replays every committed seed and regression input of one fuzz target through its property checks.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fuzz/FuzzSupport.h"

// Drives the linked target's entry point from GoogleTest rather than a fuzzing engine: a folder is
// listed, then each file's bytes are passed in, with the shared input name set around the call.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Takes only files directly in the folder; a missing folder gives an empty list.
std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(folder))
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file())
                inputs.push_back(entry.path());
    // Directory iteration order is unspecified, so sorting keeps runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Replay(const std::filesystem::path& input)
{
    std::ifstream in(input, std::ios::binary);
    // A failure here returns from Replay alone, so the caller's loop goes on to the next input.
    ASSERT_TRUE(in) << input;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FuzzInputName() = input.string();
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    FuzzInputName().clear();
}

} // namespace

TEST(KALVERO_FUZZ_SUITE, SeedCorpus)
{
    const auto inputs = InputsIn(KALVERO_FUZZ_CORPUS);
    ASSERT_FALSE(inputs.empty()) << "no seeds in " << KALVERO_FUZZ_CORPUS;
    for (const auto& input : inputs)
        Replay(input);
}

// Inputs that once broke a property stay here as plain test cases.
TEST(KALVERO_FUZZ_SUITE, Regressions)
{
    // Unlike the seeds, an empty or missing folder passes.
    for (const auto& input : InputsIn(KALVERO_FUZZ_REGRESSIONS))
        Replay(input);
}

TEST(KALVERO_FUZZ_SUITE, EmptyInput)
{
    // The pointer is null here, so a target must check size before reading data.
    LLVMFuzzerTestOneInput(nullptr, 0);
}
