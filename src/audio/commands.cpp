// The page's sound commands applied to the graph.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <variant>

#include "audio/mixer.h"

namespace audio {

namespace {

constexpr double finite_or_zero(double x) { return std::isfinite(x) ? x : 0.0; }

// Ids, kinds, properties and event kinds: clamped to the u32 range and truncated.
uint32_t read_u32(double x) {
  // The test is negated so that NaN gives 0 too, as casting it would be undefined.
  if (!(x > 0)) return 0;
  if (x >= 4294967295.0) return 4294967295u;
  return static_cast<uint32_t>(x);
}

// Parameter indexes: negatives read as 0, larger numbers truncated.
uint64_t read_u64(double x) {
  if (!(x > 0)) return 0;
  // This is 2^64 less 2048, the largest double below 2^64. From here on the result saturates,
  // since casting 2^64 or more would be undefined.
  if (x >= 18446744073709549568.0) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(x);
}

// The longest delay a DELAY is made for, in seconds.
constexpr double kShortestLongestDelay = 0.01;
constexpr double kLongestLongestDelay = 30;
// Rings hold the longest delay plus a block and two frames of slack.
constexpr size_t kRingSlack = kBlockFrames + 2;

// Every number of an operation finite.
SoundOperation sanitised(SoundOperation op) {
  op.a = finite_or_zero(op.a);
  op.b = finite_or_zero(op.b);
  op.c = finite_or_zero(op.c);
  op.d = finite_or_zero(op.d);
  op.e = finite_or_zero(op.e);
  op.f = finite_or_zero(op.f);
  return op;
}

// The node a sanitised NODE operation makes, or none for a kind there is none of.
std::optional<Node> node_of(const SoundOperation& op, double rate) {
  const uint32_t kind = read_u32(op.b);
  // Kind 0 is refused as well: the destination comes from the Mixer constructor, not from a
  // command.
  if (kind < 1 || kind > 6) return std::nullopt;
  const auto node_kind = static_cast<NodeKind>(kind);
  size_t ring = 0;
  if (node_kind == NodeKind::delay) {
    // At 48000 frames a second, c = 1 gives a ring of 48000 + 130 = 48130 samples; c = 0 is raised
    // to 0.01 seconds and gives 480 + 130 = 610.
    const double seconds = std::clamp(op.c, kShortestLongestDelay, kLongestLongestDelay);
    const double frames = seconds * rate;
    // A rate no device has (not a number, or absurdly high) gets the smallest ring.
    ring = (frames >= 0 && frames < 1e9 ? static_cast<size_t>(frames) : 0) + kRingSlack;
  }
  return Node::make(node_kind, defaults_of(node_kind), ring);
}

// A buffer's samples as the mixer keeps them: anything not finite is silence.
Samples samples_of(const SoundBuffer& buffer) {
  auto samples = std::make_shared<std::vector<float>>(buffer.samples);
  for (float& s : *samples) {
    if (!std::isfinite(s)) s = 0;
  }
  return samples;
}

}  // namespace

// Each command has a slot of its own index in both vectors, which stays empty unless the command
// makes something. Only a span of the commands is kept, so they must outlive the batch.
Mixer::Batch::Batch(std::span<const SoundCommand> commands, double rate)
    : commands_(commands), rate_(rate), nodes_(commands.size()), buffers_(commands.size()) {
  for (size_t i = 0; i < commands.size(); ++i) {
    if (const auto* buffer = std::get_if<SoundBuffer>(&commands[i])) {
      buffers_[i] = samples_of(*buffer);
      continue;
    }
    const SoundOperation op = sanitised(std::get<SoundOperation>(commands[i]));
    if (op.op != static_cast<uint32_t>(Op::node)) continue;
    std::optional<Node> node = node_of(op, rate);
    if (!node) continue;
    // A map hands out its nodes only by extraction, so a map of one entry makes the node here.
    // Linking it into the mixer's map later neither allocates nor copies it.
    std::map<uint32_t, Node> one;
    one.emplace(read_u32(op.a), std::move(*node));
    nodes_[i] = one.extract(one.begin());
  }
}

void Mixer::apply_operation(SoundOperation op, double now) {
  op = sanitised(op);
  if (op.op < 1 || op.op > 8) return;
  const uint32_t id = read_u32(op.a);
  const auto kind_op = static_cast<Op>(op.op);

  if (kind_op == Op::node) {
    std::optional<Node> node = node_of(op, rate_);
    if (!node) return;
    // Replacing an id loses the old node's outputs and history. Connections from other nodes name
    // the id, so they lead to the new node.
    nodes_.insert_or_assign(id, std::move(*node));
    changed_ = true;
    return;
  }

  if (kind_op == Op::connect) {
    const uint32_t to = read_u32(op.b);
    // Both ends must exist already, so within a batch the NODE commands have to come before the
    // CONNECT that joins them.
    if (!nodes_.contains(to)) return;
    auto from = nodes_.find(id);
    if (from == nodes_.end()) return;
    auto& outputs = from->second.outputs;
    // A repeated connection is ignored; listed twice, the output would be summed twice.
    if (std::ranges::find(outputs, to) != outputs.end()) return;
    outputs.push_back(to);
    changed_ = true;
    return;
  }

  auto found = nodes_.find(id);
  if (found == nodes_.end()) return;
  Node& node = found->second;
  switch (kind_op) {
    case Op::value: {
      const uint64_t index = read_u64(op.b);
      // An index past the kind's parameters is ignored. changed_ stays as it is, because the
      // render order depends on nodes and connections, not on values.
      if (index < node.params.size()) node.params[index].set_value(op.c, now);
      break;
    }
    case Op::event: {
      const uint64_t index = read_u64(op.b);
      if (index >= node.params.size()) break;
      // A kind above 3 is read as a target and a negative time as 0. A time already past is kept
      // and is due at once when the queue reaches it.
      const ParamEvent event{
          .kind = static_cast<EventKind>(std::min<uint32_t>(read_u32(op.c), 3)),
          .time_constant = op.f,
          .value = op.d,
          .time = std::max(op.e, 0.0),
      };
      node.params[index].schedule(event, now);
      break;
    }
    case Op::start:
      node.started = true;
      // A negative time means now, and a past one is raised to now: with now = 2, b = 1.5 gives 2
      // and b = 3 gives 3.
      node.start_time = op.b < 0 ? now : std::max(op.b, now);
      if (node.kind == NodeKind::source) {
        node.offset = std::max(op.c, 0.0);
        // Seconds become a sample index at the mixer's rate: an offset of 0.5 at 48000 begins at
        // sample 24000.
        node.position = node.offset * rate_;
      }
      break;
    case Op::stop:
      node.stopping = true;
      // A past time needs no raising, since a frame sounds only while its time is below stop_time.
      node.stop_time = op.b < 0 ? now : op.b;
      break;
    case Op::set: {
      const uint32_t property = read_u32(op.b);
      // A property that does not belong to the node's kind matches no branch below and changes
      // nothing. A buffer is stored by id and looked up at each block, so its samples may arrive
      // after this.
      const bool typed = node.kind == NodeKind::osc || node.kind == NodeKind::biquad;
      if (typed && property == static_cast<uint32_t>(Property::type)) {
        node.type = read_u32(op.c);
      } else if (node.kind == NodeKind::source && property == static_cast<uint32_t>(Property::loop)) {
        node.loop = op.c != 0;
      } else if (node.kind == NodeKind::source && property == static_cast<uint32_t>(Property::buffer)) {
        node.buffer = read_u32(op.c);
      }
      break;
    }
    case Op::drop:
      // Only a mark: sweep() erases the node later, when a sound has ended or another kind has
      // nothing connected to it.
      node.dropped = true;
      break;
    default:
      break;
  }
}

std::span<const double> defaults_of(NodeKind kind) {
  // One table; each kind takes a run of it.
  static constexpr std::array<double, 7> kTable{1, 440, 0, 350, 1, 0, 0};
  // The spans point into a static table, so they stay valid after the return. The biquad's run is
  // 350, 1, 0, 0, its last entry being the same 0 that the delay and the pan use.
  const std::span<const double> all(kTable);
  switch (kind) {
    case NodeKind::gain:
    case NodeKind::source:
      return all.subspan(0, 1);
    case NodeKind::osc:
      return all.subspan(1, 2);
    case NodeKind::biquad:
      return all.subspan(3, 4);
    case NodeKind::delay:
    case NodeKind::pan:
      return all.subspan(6, 1);
    default:
      return {};
  }
}

Node Node::make(NodeKind kind, std::span<const double> defaults, size_t ring_length) {
  Node node;
  node.kind = kind;
  node.params.reserve(defaults.size());
  for (double d : defaults) node.params.emplace_back(d);
  // Zeros make a new delay give silence until its reading reaches frames that were written.
  node.ring_left.assign(ring_length, 0.0f);
  node.ring_right.assign(ring_length, 0.0f);
  return node;
}

// Id 0 exists from the start, and sweep() never erases it, because render_block() reads the final
// output from it without checking.
Mixer::Mixer(double rate) : rate_(rate) { nodes_.emplace(0, Node{}); }

void Mixer::apply(const SoundCommand& command, double batch_now) {
  if (const auto* buffer = std::get_if<SoundBuffer>(&command)) {
    buffers_.insert_or_assign(buffer->id, samples_of(*buffer));
    return;
  }
  apply_operation(std::get<SoundOperation>(command), batch_now);
}

void Mixer::apply_all(std::span<const SoundCommand> commands) {
  const double batch_now = now();
  for (const auto& command : commands) apply(command, batch_now);
}

void Mixer::apply_all(Batch& batch) {
  if (batch.rate_ != rate_) {  // made for another mixer: its rings would be the wrong length
    apply_all(batch.commands_);
    return;
  }
  const double batch_now = now();
  for (size_t i = 0; i < batch.commands_.size(); ++i) {
    if (const auto* buffer = std::get_if<SoundBuffer>(&batch.commands_[i])) {
      // For a new id the brackets first add an empty pointer, and the batch then receives that.
      std::swap(buffers_[buffer->id], batch.buffers_[i]);  // the batch frees the one replaced
    } else if (auto& made = batch.nodes_[i]; !made.empty()) {
      // insert() leaves an existing key alone, so the old node must be taken out first. Keeping it
      // in the batch puts off freeing its rings.
      if (auto replaced = nodes_.extract(made.key()); !replaced.empty()) batch.replaced_.push_back(std::move(replaced));
      nodes_.insert(std::move(made));
      changed_ = true;
    } else {
      // Connections and changes act on nodes linked in by earlier turns of this loop, so the order
      // of commands must hold. A NODE of an unknown kind also comes here and is refused again.
      apply(batch.commands_[i], batch_now);
    }
  }
}

}  // namespace audio
