// Replays the inputs kept for a fuzz target (its seeds and every input that
// once made it fail) through the same entry point the fuzzer calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::filesystem::path> KeptInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const char* kind : {"regressions", "corpus"}) {
    std::filesystem::path dir = std::filesystem::path(FERRIX_SOURCE_DIR) / "tests/fuzz" / kind / FUZZ_TARGET;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
  std::vector<std::filesystem::path> inputs = KeptInputs();
  ASSERT_FALSE(inputs.empty()) << "no kept inputs for " FUZZ_TARGET;
  for (const auto& path : inputs) {
    SCOPED_TRACE(path.string());
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
}

}  // namespace
