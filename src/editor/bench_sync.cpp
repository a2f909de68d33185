/*
 * Compares the editor's things with a record of what the bench was last sent and returns the
 * smallest update. A different shape gives a whole resend, otherwise only things whose script text
 * differs are listed. The record is updated before the caller has sent anything, so a refused
 * change means clearing it.
 */
#include "editor/bench_sync.h"

#include <algorithm>


namespace editor {
namespace {

BenchSent::Entry entry_of(const Thing& thing, std::string script) {
  return {thing.id, thing.parent, thing.kit, thing.detail, thing.seed, std::move(script)};
}

bool same_shape(std::span<const Thing> things, const std::vector<BenchSent::Entry>& sent) {
  // Lengths and order count too: ids 1, 2 against 2, 1 is a new shape.
  return std::ranges::equal(things, sent, [](const Thing& thing, const BenchSent::Entry& entry) {
    return thing.id == entry.id && thing.parent == entry.parent;
  });
}

}  // namespace

std::optional<BenchChange> bench_scene_change(std::span<const Thing> things, BenchSent& sent) {
  if (!sent.things || !same_shape(things, *sent.things)) {
    std::vector<BenchSent::Entry> entries;
    entries.reserve(things.size());
    for (const Thing& thing : things) {
      std::string script;
      thing.append_script(script);
      entries.push_back(entry_of(thing, std::move(script)));
    }
    sent.things = std::move(entries);
    return BenchChange{.whole = true, .changed = {}, .new_models = true};
  }
  BenchChange change;
  std::string script;
  for (size_t i = 0; i < things.size(); ++i) {
    const Thing& thing = things[i];
    BenchSent::Entry& entry = (*sent.things)[i];
    script.clear();
    thing.append_script(script);
    if (script == entry.script) continue;
    // Must read the old entry before the next statement overwrites it.
    change.new_models =
        change.new_models || thing.kit != entry.kit || thing.detail != entry.detail || thing.seed != entry.seed;
    entry = entry_of(thing, script);
    change.changed.push_back(script);
  }
  if (change.changed.empty()) return std::nullopt;
  return change;
}

}  // namespace editor
