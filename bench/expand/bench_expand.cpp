// scripts/bench expand: the expansion engine on two reference workloads, single-threaded.
//   heavy: a 4 KB template, 40 references to 12 content-block elements of 1,000 blocks each,
//          nesting on, one multi-block element, one file block split into sub-blocks.
//   light: 4 KB of fixed text with 40 references to 40 elements of 10 blocks each (natural
//          random), compared in the same run with the spintax package on the same template.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "composition/expansion_engine.h"
#include "core/utf8.h"

namespace brenvo {
namespace {

using Clock = std::chrono::steady_clock;

class NoGenerator : public ValueGenerator {
 public:
  std::string GenerateValue(const LoadedElement&, std::string_view, Random&) const override {
    return {};
  }
};

std::string Hanzi(Random& random, int min_chars, int max_chars) {
  std::string text;
  const auto n = random.Uniform(min_chars, max_chars);
  for (std::int64_t i = 0; i < n; ++i)
    AppendUtf8(text, static_cast<char32_t>(0x4E00 + random.Below(0x51A6)));
  return text;
}

std::string Settings(std::initializer_list<std::pair<int, std::string>> positions) {
  ElementSettings settings(12);
  for (const auto& [position, value] : positions)
    settings[static_cast<std::size_t>(position - 1)] = value;
  return FormatSettings(settings);
}

// "H" + 3 -> "H3" (built by appending: GCC 12 warns wrongly on a literal + std::to_string).
std::string Numbered(std::string_view prefix, int n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Fixed text of about `bytes` bytes cut into `pieces` pieces, with `make_reference(i)` between.
template <typename F>
std::string Interleave(Random& random, std::size_t bytes, int pieces, F make_reference) {
  std::string text;
  for (int i = 0; i < pieces; ++i) {
    std::string piece;
    while (piece.size() < bytes / static_cast<std::size_t>(pieces))
      piece += Hanzi(random, 5, 5) + "，";
    text += piece + make_reference(i);
  }
  return text;
}

void Heavy(const std::filesystem::path& work) {
  Random maker(1);
  MemoryRecordList library;
  const auto file = work / "heavy-file.txt";
  {
    std::string sentences;
    for (int i = 0; i < 200; ++i) sentences += Hanzi(maker, 10, 30) + "。";
    std::ofstream(file, std::ios::binary) << sentences;
  }
  for (int e = 1; e <= 12; ++e) {
    std::vector<std::string> blocks;
    for (int b = 0; b < 1000; ++b) {
      std::string block = Hanzi(maker, 10, 40);
      // One block in ten of the first five elements nests a reference to one of the next five.
      if (e <= 5 && b % 10 == 0) block += ElementTag(Numbered("H", e + 5));
      blocks.push_back(block);
    }
    std::string settings = Settings({{1, "\r\n"}});
    if (e == 11) settings = Settings({{1, "\r\n"}, {8, "真"}, {9, "2"}, {10, "4"}, {11, "，"}});
    if (e == 12) {
      blocks[0] = file.string();
      settings = Settings({{1, "\r\n"}, {3, "真"}, {4, "。"}});
    }
    std::string content;
    for (const auto& block : blocks) content += block + "\r\n";
    library.Add({Numbered("H", e), content, 0, settings});
  }
  const std::string template_text =
      Interleave(maker, 4096, 40, [](int i) { return ElementTag(Numbered("H", i % 12 + 1)); });

  NoGenerator generator;
  Random random(42);
  StopFlag stop;
  ExpansionEngine engine({&library}, generator, random, stop);
  engine.Prepare({template_text}, {.nest_elements = true});
  constexpr int kArticles = 100000;
  std::size_t bytes = 0;
  double at_10k = 0, at_100k = 0;
  const auto start = Clock::now();
  auto window = start;
  for (int i = 1; i <= kArticles; ++i) {
    if (i == 9001 || i == 99001) window = Clock::now();
    bytes += engine.ExpandArticle().size();
    if (i == 10000) at_10k = Seconds(Clock::now() - window) / 1000 * 1e6;
    if (i == 100000) at_100k = Seconds(Clock::now() - window) / 1000 * 1e6;
  }
  const double seconds = Seconds(Clock::now() - start);
  std::printf(
      "expand heavy: %d articles, %.1f MB in %.2f s: %.1f MB/s; per article at 10,000: %.2f us, at "
      "100,000: %.2f us\n",
      kArticles, bytes / 1e6, seconds, bytes / 1e6 / seconds, at_10k, at_100k);
}

struct Throughput {
  double mb_per_s = 0;
  double articles_per_s = 0;
};

Throughput LightOurs(const MemoryRecordList& library, const std::string& template_text,
                     bool plain) {
  NoGenerator generator;
  Random random(7);
  StopFlag stop;
  ExpansionEngine engine({&library}, generator, random, stop);
  engine.SetPlainReplacementOnly(plain);
  engine.Prepare({template_text}, {});
  std::size_t bytes = 0, articles = 0;
  const auto start = Clock::now();
  double seconds = 0;
  do {
    for (int i = 0; i < 1000; ++i) bytes += engine.ExpandArticle().size();
    articles += 1000;
    seconds = Seconds(Clock::now() - start);
  } while (seconds < 2.0);
  return {bytes / 1e6 / seconds, articles / seconds};
}

std::optional<Throughput> LightPeer(const std::filesystem::path& work, const std::string& spintax) {
  const auto package = work / "peer/node_modules/@coldagency/spintax";
  if (!std::filesystem::exists(package / "package.json")) return std::nullopt;
  const auto template_file = work / "light.spintax";
  std::ofstream(template_file, std::ios::binary) << spintax;
  const std::string command = "node '" + std::string(BRENVO_PEER_SCRIPT) + "' '" +
                              package.string() + "' '" + template_file.string() + "' 2";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  double articles = 0, bytes = 0, seconds = 0;
  const int fields = std::fscanf(pipe, "%lf %lf %lf", &articles, &bytes, &seconds);
  pclose(pipe);
  if (fields != 3 || seconds <= 0) return std::nullopt;
  return Throughput{bytes / 1e6 / seconds, articles / seconds};
}

void Light(const std::filesystem::path& work) {
  Random maker(2);
  MemoryRecordList library;
  std::vector<std::vector<std::string>> blocks(40);
  for (int e = 0; e < 40; ++e) {
    std::string content;
    for (int b = 0; b < 10; ++b) {
      blocks[e].push_back(Hanzi(maker, 10, 30));
      content += blocks[e].back() + "\r\n";
    }
    library.Add({Numbered("L", e + 1), content, 0, Settings({{1, "\r\n"}, {5, "1"}})});
  }
  Random fixed_a(3), fixed_b(3);  // the same fixed text for both templates
  const std::string ours =
      Interleave(fixed_a, 4096, 40, [](int i) { return ElementTag(Numbered("L", i + 1)); });
  const std::string spintax = Interleave(fixed_b, 4096, 40, [&](int i) {
    std::string group = "{";
    for (int b = 0; b < 10; ++b) group += (b ? "|" : "") + blocks[i][b];
    return group + "}";
  });

  const Throughput fast = LightOurs(library, ours, false);
  const Throughput plain = LightOurs(library, ours, true);
  std::printf("expand light: %.1f MB/s (%.0f articles/s); plain search and replace: %.1f MB/s\n",
              fast.mb_per_s, fast.articles_per_s, plain.mb_per_s);
  const auto peer = LightPeer(work, spintax);
  if (!peer) {
    std::printf("expand: %.1f MB/s vs spintax: unavailable (peer not installed) ratio n/a\n",
                fast.mb_per_s);
    return;
  }
  std::printf("expand light: spintax peer %.1f MB/s (%.0f articles/s)\n", peer->mb_per_s,
              peer->articles_per_s);
  std::printf("expand: %.1f MB/s vs spintax: %.1f MB/s ratio %.2f\n", fast.mb_per_s, peer->mb_per_s,
              fast.mb_per_s / peer->mb_per_s);
}

}  // namespace
}  // namespace brenvo

int main(int argc, char** argv) {
  const std::filesystem::path work = argc > 1 ? argv[1] : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(work);
  brenvo::Heavy(work);
  brenvo::Light(work);
  return 0;
}
