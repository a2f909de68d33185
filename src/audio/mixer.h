// The native copy of a page's sound graph: nodes made and connected by the page's sound
// commands, rendered into stereo samples a block of 128 frames at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "audio/biquad.h"
#include "audio/block_size.h"
#include "audio/param.h"
#include "audio/sound_command.h"

namespace audio {

enum class NodeKind : uint8_t { destination = 0, gain = 1, osc = 2, biquad = 3, delay = 4, source = 5, pan = 6 };

// The sound operations, by number.
enum class Op : uint32_t { node = 1, connect = 2, value = 3, event = 4, start = 5, stop = 6, set = 7, drop = 8 };

// Properties a SET may change.
enum class Property : uint32_t { type = 0, loop = 1, buffer = 2 };

// One channel pair of a block.
struct Block {
  std::array<float, kBlockFrames> left{};
  std::array<float, kBlockFrames> right{};
};

using Samples = std::shared_ptr<const std::vector<float>>;

struct Node {
  NodeKind kind = NodeKind::destination;
  bool started = false;
  double start_time = 0;
  bool stopping = false;
  double stop_time = 0;
  std::vector<Param> params;
  std::vector<uint32_t> outputs;  // in the order connected, each at most once

  // OSC: wave type and phase (0 to below 1). BIQUAD: filter type.
  uint32_t type = 0;
  double phase = 0;
  // BIQUAD history per channel: last two inputs, last two outputs.
  struct History {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };
  std::array<History, 2> history{};
  // BIQUAD coefficients as last worked out, and what for.
  struct Filter {
    bool known = false;
    uint32_t type = 0;
    double corner = 0, q = 0;
    BiquadCoefficients coefficients;
    BiquadRuns runs;
  };
  Filter filter;
  // DELAY: write position and the two rings, of equal length.
  uint64_t write_position = 0;
  std::vector<float> ring_left, ring_right;
  // SOURCE.
  bool loop = false;
  uint32_t buffer = 0;
  double position = 0;  // in buffer samples
  double offset = 0;    // seconds

  // What the node reads: the output of its one writer, its own input where several writers'
  // outputs are summed, or silence; set when the order is worked out.
  const Block* in = nullptr;
  Block input, output;
  bool dropped = false;
  bool ended = false;
  bool has_input = false;  // some node writes into it

  // A node of the kind with one parameter per default; a DELAY gets rings of `ring_length`.
  static Node make(NodeKind kind, std::span<const double> defaults, size_t ring_length = 0);
};

// The defaults of the kind's parameters, in index order (empty for the destination).
std::span<const double> defaults_of(NodeKind kind);

class Mixer {
 public:
  explicit Mixer(double rate);
  // Moves keep the nodes where they are; a copy would leave the render order pointing into the
  // original, so there is none.
  Mixer(Mixer&&) = default;
  Mixer& operator=(Mixer&&) = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // Frames a second, the device's.
  double rate() const { return rate_; }
  // Frames rendered since the mixer began.
  uint64_t frames() const { return frames_; }
  // Seconds since the mixer began.
  double now() const { return static_cast<double>(frames_) / rate_; }

  // Applies one command at the batch's `now`. Malformed commands do nothing.
  void apply(const SoundCommand& command, double now);
  // Applies a batch in order, all at the clock as it stands.
  void apply_all(std::span<const SoundCommand> commands);

  // A batch with what its commands make (nodes with their delay rings, buffers' copies) made
  // ahead, away from the lock the audio thread waits on; once applied it holds what those
  // replaced, freed when it is dropped. It reads the commands where they lie.
  class Batch {
   public:
    Batch(std::span<const SoundCommand> commands, double rate);

   private:
    friend class Mixer;
    using Made = std::map<uint32_t, Node>::node_type;
    std::span<const SoundCommand> commands_;
    double rate_;
    std::vector<Made> nodes_;      // by command; empty where it makes none
    std::vector<Samples> buffers_;  // by command likewise
    std::vector<Made> replaced_;
  };
  // Applies a batch made ahead as apply_all(commands) would, linking in what it made.
  void apply_all(Batch& batch);

  // Fills `stereo` (interleaved left, right: two samples a frame) with the next frames, taking
  // what was rendered ahead first and rendering blocks as needed; what is left of the last block
  // waits for the next call.
  void take(std::span<float> stereo);
  // Renders one block ahead: 256 more samples waiting, 128 more frames.
  void render_block();

  // The graph as it stands, for tests and reports.
  const std::map<uint32_t, Node>& nodes() const { return nodes_; }
  const std::vector<uint32_t>& order() const { return order_; }  // as of the last block
  bool changed() const { return changed_; }  // the order must be worked out again
  // Waiting to be taken, interleaved left, right.
  std::span<const float> rendered() const { return std::span(out_).subspan(out_from_); }

 private:
  void apply_operation(SoundOperation op, double now);
  void sweep();
  void rebuild_order();

  // A node in render order with the run of targets_ its output is summed into.
  struct Step {
    Node* node;
    size_t first_target, targets;
  };
  // An input that sums several writers: the first in order copies its output there, the rest add.
  struct Target {
    Block* input;
    bool first;
  };

  std::vector<uint32_t> order_;  // node ids in render order
  std::vector<float> out_;       // rendered samples, interleaved left, right; taken up to out_from_
  size_t out_from_ = 0;
  std::map<uint32_t, Node> nodes_;
  std::map<uint32_t, Samples> buffers_;
  double rate_;
  uint64_t frames_ = 0;
  bool changed_ = true;
  // The order resolved, valid while changed_ is clear: its steps, the sums, the delays.
  std::vector<Step> steps_;
  std::vector<Target> targets_;
  std::vector<Node*> delays_;
};

}  // namespace audio
