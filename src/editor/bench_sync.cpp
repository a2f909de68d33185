#include "editor/bench_sync.h"

#include <algorithm>

#include "editor/block.h"

namespace editor {
namespace {

BenchSent::Entry entry_of(const Thing& thing, std::string script) {
  return {thing.id, thing.parent, thing.kit, thing.detail, thing.seed, std::move(script)};
}

bool same_shape(std::span<const Thing> things, const std::vector<BenchSent::Entry>& sent) {
  return std::ranges::equal(things, sent, [](const Thing& thing, const BenchSent::Entry& entry) {
    return thing.id == entry.id && thing.parent == entry.parent;
  });
}

}  // namespace

std::optional<BenchCall> bench_scene_call(std::span<const Thing> things, BenchSent& sent) {
  if (!sent.things || !same_shape(things, *sent.things)) {
    std::vector<BenchSent::Entry> entries;
    entries.reserve(things.size());
    for (const Thing& thing : things) {
      std::string script;
      thing.append_script(script);
      entries.push_back(entry_of(thing, std::move(script)));
    }
    sent.things = std::move(entries);
    return BenchCall{"KRBench.scene.set(" + bench_scene_text(things) + ")", true, true};
  }
  BenchCall call{"KRBench.scene.change([", false, false};
  bool any = false;
  std::string script;
  for (size_t i = 0; i < things.size(); ++i) {
    const Thing& thing = things[i];
    BenchSent::Entry& entry = (*sent.things)[i];
    script.clear();
    thing.append_script(script);
    if (script == entry.script) continue;
    if (any) call.expression += ", ";
    call.expression += script;
    any = true;
    call.new_models = call.new_models || thing.kit != entry.kit || thing.detail != entry.detail || thing.seed != entry.seed;
    entry = entry_of(thing, script);
  }
  if (!any) return std::nullopt;
  call.expression += "])";
  return call;
}

}  // namespace editor
