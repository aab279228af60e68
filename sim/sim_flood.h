// Flood text for benchmarks: colored game text with ANSI escapes every few characters and a
// tagged message every few lines, the same bytes for the same seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

class flood_text {
  public:
    explicit flood_text(uint64_t seed);
    // Appends at least `bytes` bytes of wire data to out, ending after a whole line or tag.
    void generate(size_t bytes, std::string* out);

  private:
    uint64_t next();
    int below(int n);
    void add_line(std::string* out);
    void add_tag(std::string* out);

    uint64_t state;
    int lines_until_tag;
    int minute;
};

} // namespace sim
