// The draw stream's command numbers, as host/tap.js's OP table writes them. A command is a
// header word (its number in the low 8 bits, the count of words that follow above them) and
// then those words.
#pragma once

#include <cstdint>
#include <optional>

namespace stream {

enum class Op : std::uint8_t {
  frame = 1,
  begin = 2,
  air = 3,
  dome = 4,
  still = 5,
  lit = 6,
  moved = 7,
  through = 8,
  fx = 9,
  shadows = 10,
  shadows_off = 11,
  caster = 12,
  shadows_done = 13,
  bloom = 14,
  grade = 15,
  ui = 16,
  mesh = 17,
  free = 18,
  picture = 19,
  unpicture = 20,
  unsupported = 21,
  overlay = 22,
};

// The command a header's number names, or none for a number no command has.
constexpr std::optional<Op> op_of(std::uint32_t number) {
  if (number < 1 || number > 22) return std::nullopt;
  return static_cast<Op>(number);
}

// The fewest words a command carries after its header (a command may carry more).
constexpr std::uint32_t field_words(Op op) {
  switch (op) {
    case Op::frame: return 4;
    case Op::begin: return 40;
    case Op::air: return 28;
    case Op::dome: return 3;
    case Op::still: return 1;
    case Op::lit: return 22;
    case Op::moved: return 23;
    case Op::through: return 1;
    case Op::fx: return 5;
    case Op::shadows: return 20;
    case Op::shadows_off: return 0;
    case Op::caster: return 18;
    case Op::shadows_done: return 1;
    case Op::bloom: return 7;
    case Op::grade: return 10;
    case Op::ui: return 7;
    case Op::mesh: return 4;
    case Op::free: return 1;
    case Op::picture: return 8;
    case Op::unpicture: return 1;
    case Op::unsupported: return 1;
    case Op::overlay: return 10;
  }
  return 0;
}

}  // namespace stream
