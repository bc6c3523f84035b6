// keyseq_expected_files: the sequence files a run over a key file must
// leave, by ExpectedSequenceFile (key_texts.h), for the end-to-end scripts,
// so that the rule of the expected files is written once, in C++.
//
//   keyseq_expected_files KEY_FILE [N]
//
// Prints sequence file N (0 to 32767) of the key file's first 256 lines, or
// without N every file from 0 to 32767, in order, as one stream. The lines
// must be integers in "%d" form, as the run writes them; exits 1 otherwise.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tests/support/key_texts.h"

namespace {

int Fail(const std::string& problem) {
  std::cerr << "keyseq_expected_files: " << problem << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    return Fail("usage: keyseq_expected_files KEY_FILE [N]");
  }
  std::ifstream key(argv[1], std::ios::binary);
  if (!key) return Fail(std::string("cannot read ") + argv[1]);
  std::vector<std::int32_t> values;
  std::string line;
  while (values.size() < 256 && std::getline(key, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::int32_t value = 0;
    const auto [end, error] =
        std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc() || end != line.data() + line.size() ||
        std::to_string(value) != line) {
      return Fail("line " + std::to_string(values.size() + 1) + " of " +
                  argv[1] + " is not an integer in %d form");
    }
    values.push_back(value);
  }
  if (values.size() < 256)
    return Fail(std::string(argv[1]) + " has fewer than 256 lines");
  const auto entry = [&](int i) { return values[i]; };

  int first = 0, last = 32767;
  if (argc == 3) {
    const std::string n = argv[2];
    const auto [end, error] =
        std::from_chars(n.data(), n.data() + n.size(), first);
    if (error != std::errc() || end != n.data() + n.size() || first < 0 ||
        first > 32767) {
      return Fail("no sequence file " + n);
    }
    last = first;
  }
  for (int n = first; n <= last; ++n) {
    const std::string file = keyseq::testing::ExpectedSequenceFile(n, entry);
    std::fwrite(file.data(), 1, file.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
