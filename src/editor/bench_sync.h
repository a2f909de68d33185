// What the bench holds of the scene, and what brings it up to the editor's things (the call
// itself is written by studio/bench_calls.h). A handle drag changes a thing or two a frame: those
// go to the bench alone, and the whole list only when its shape changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "editor/thing.h"

namespace editor {

// The things last sent to the bench, in their order, each as its script text.
struct BenchSent {
  struct Entry {
    ThingId id = 0;
    ThingId parent = 0;
    std::optional<std::string> kit;
    std::int64_t detail = 1;
    std::int64_t seed = 1;
    std::string script;
  };
  std::optional<std::vector<Entry>> things;  // none before the first set, or after a refused change
};

// What the bench is to be sent of the scene.
struct BenchChange {
  bool whole = false;                // every thing (KRBench.scene.set), else `changed` alone
  std::vector<std::string> changed;  // the script texts of the things that changed, in their order
  bool new_models = false;           // a thing's kit, detail or seed is new: the bench may have built one
};

// Every thing when nothing was sent yet or the list's shape changed (a thing added, removed,
// moved in the list or put under another); else the things whose script text changed, none when
// nothing did. `sent` becomes what the bench holds once the call is made.
std::optional<BenchChange> bench_scene_change(std::span<const Thing> things, BenchSent& sent);

}  // namespace editor
