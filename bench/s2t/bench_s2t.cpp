// scripts/bench s2t: ToTraditional over 50 MB of generated simplified Chinese text, file in
// and file out, compared in the same run with the opencc command-line tool converting the
// same file with a character-level configuration (STCharacters.ocd2 only), which is the
// same conversion. Both outputs are compared; single-threaded.
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/timing.h"
#include "core/file_io.h"
#include "core/random.h"
#include "core/utf8.h"
#include "encoding/script_conversion.h"
#include "encoding/script_tables.h"

extern char** environ;

namespace brenvo {
namespace {

using bench::Clock;

constexpr std::string_view kOpenccData = "/usr/share/opencc/STCharacters.ocd2";

// Web-article-like simplified text: half the characters have a traditional form, half are
// drawn from the whole common block, with punctuation, ASCII words and line breaks.
std::string MakeText(std::size_t bytes) {
  Random random;
  random.Seed(11);
  std::string text;
  text.reserve(bytes + 256);
  const std::string_view punctuation[] = {"，", "。", "！", "：", "、"};
  while (text.size() < bytes) {
    const auto chars = random.IntBetween(4, 30);
    for (std::int64_t c = 0; c < chars; ++c) {
      if (random.Below(2) == 0) {
        AppendUtf8(text,
                   kSimplifiedToTraditionalPairs[random.Below(kSimplifiedToTraditionalCount)].from);
      } else {
        AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
      }
    }
    text += punctuation[random.Below(5)];
    if (random.Below(6) == 0) text += " Brenvo 2026 ";
    if (random.Below(4) == 0) text += "\r\n";
  }
  return text;
}

bool WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Runs a program without a shell and waits for it; true when it exits with 0.
bool Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  using namespace brenvo;
  const std::filesystem::path work = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(work);
  const auto input = work / "s2t_input.txt";
  const auto ours_output = work / "s2t_ours.txt";
  const auto opencc_output = work / "s2t_opencc.txt";
  const auto config = work / "s2t_characters.json";

  const std::string text = MakeText(50u << 20);
  const std::string config_text =
      "{\"name\": \"Simplified to traditional, characters only\",\n"
      " \"segmentation\": {\"type\": \"mmseg\", \"dict\": {\"type\": \"ocd2\", \"file\": \"" +
      std::string(kOpenccData) +
      "\"}},\n \"conversion_chain\": [{\"dict\": {\"type\": \"ocd2\", \"file\": \"" +
      std::string(kOpenccData) + "\"}}]}\n";
  if (!WriteFile(input, text) || !WriteFile(config, config_text)) {
    std::fprintf(stderr, "s2t: cannot write into %s\n", work.c_str());
    return 1;
  }

  const auto ours = bench::BestOf(3, [&] {
    const auto bytes = ReadFileBytes(input);
    WriteFile(ours_output, ToTraditional(bytes.value_or(std::string())));
  });
  bool opencc_ok = true;
  const auto opencc = bench::BestOf(2, [&] {
    opencc_ok = opencc_ok && Run({"opencc", "-i", input.string(), "-o", opencc_output.string(),
                                  "-c", config.string()});
  });
  if (!opencc_ok) {
    std::fprintf(stderr, "s2t: the opencc tool did not run (Debian package opencc)\n");
    return 1;
  }
  const bool same = ReadFileBytes(ours_output) == ReadFileBytes(opencc_output);
  std::printf("%zu MB of simplified text; outputs %s\n", text.size() >> 20,
              same ? "identical" : "DIFFER");
  const double ours_rate = bench::MegabytesPerSecond(text.size(), ours);
  const double opencc_rate = bench::MegabytesPerSecond(text.size(), opencc);
  std::printf("s2t: %.1f MB/s vs opencc character-level: %.1f MB/s ratio %.2f\n", ours_rate,
              opencc_rate, ours_rate / opencc_rate);
  return same ? 0 : 1;
}
