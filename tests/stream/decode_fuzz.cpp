// A longer seeded fuzz of the decoder under AddressSanitizer and UndefinedBehaviorSanitizer, run
// by hand for as many seconds as given (not part of the test programs):
//   tools/in-root sh -c 'g++ -std=c++23 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all \
//     -I src tests/stream/decode_fuzz.cpp src/stream/decode.cpp -o /tmp/decode_fuzz && /tmp/decode_fuzz 600'
// Streams mix random words with plausible headers (ops 1 to 22, short and huge lengths) and
// blocks of random sizes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include "stream/decode.h"
int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
  std::mt19937_64 random(42);
  const auto start = std::chrono::steady_clock::now();
  unsigned long long rounds = 0, ok = 0;
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    for (int batch = 0; batch < 1000; ++batch, ++rounds) {
      std::vector<std::uint32_t> w(random() % 64);
      for (auto& x : w) {
        switch (random() % 5) {
          case 0: x = static_cast<std::uint32_t>(random()); break;
          case 1: x = static_cast<std::uint32_t>(1 + random() % 22) + static_cast<std::uint32_t>(random() % 48) * 256u; break;
          case 2: x = static_cast<std::uint32_t>(random() % 4); break;
          case 3: x = 0xffffffffu - static_cast<std::uint32_t>(random() % 3); break;
          default: x = static_cast<std::uint32_t>(1 + random() % 22) + (static_cast<std::uint32_t>(random()) & 0xffffff00u);
        }
      }
      std::vector<std::vector<std::uint8_t>> blocks(random() % 4);
      for (auto& b : blocks) b.resize(random() % 200);
      auto got = stream::decode(std::span<const std::uint32_t>(w), std::span<const std::vector<std::uint8_t>>(blocks));
      if (got) ++ok;
    }
  }
  std::printf("%llu streams in %.0f s, %llu decoded, the rest refused; no fault\n", rounds, seconds, ok);
}
