#include "editor/scene.h"

#include <algorithm>
#include <cmath>
#include <format>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "common/invariant.h"

namespace editor {
namespace {

constexpr ThingId kLargestId = std::numeric_limits<ThingId>::max();

// A new id: one above the largest taken, or, once that is 4294967295, the smallest free one.
ThingId fresh_id(const std::unordered_set<ThingId>& taken) {
  ThingId largest = 0;
  for (ThingId id : taken) largest = std::max(largest, id);
  if (largest < kLargestId) return largest + 1;
  for (ThingId id = 1; id != 0; ++id) {
    if (!taken.contains(id)) return id;
  }
  common::broken_invariant("every thing id is taken");
}

std::unordered_set<ThingId> ids_of(std::span<const Thing> things) {
  std::unordered_set<ThingId> ids;
  for (const Thing& thing : things) ids.insert(thing.id);
  return ids;
}

using Index = std::unordered_map<ThingId, size_t>;

Index index_of(std::span<const Thing> things) {
  Index index;
  index.reserve(things.size());
  for (size_t i = 0; i < things.size(); ++i) index.emplace(things[i].id, i);
  return index;
}

// Whether walking up from `from` (at most as many steps as there are things plus one, stopping
// at 0 or at an id that isn't there) meets `id`. `from` itself counts.
bool reaches(std::span<const Thing> things, const Index& index, ThingId from, ThingId id) {
  ThingId walk = from;
  for (size_t step = 0; step <= things.size() + 1 && walk != 0; ++step) {
    if (walk == id) return true;
    const auto found = index.find(walk);
    if (found == index.end()) return false;
    walk = things[found->second].parent;
  }
  return false;
}

// The chain from the thing up (stopping at 0, at an id that isn't there or at one met before),
// multiplied from the top-most down to the thing.
Mat4 world_of(std::span<const Thing> things, const Index& index, ThingId id) {
  std::vector<const Thing*> chain;
  for (ThingId walk = id; walk != 0;) {
    const auto found = index.find(walk);
    if (found == index.end()) break;
    const Thing* link = &things[found->second];
    if (std::ranges::find(chain, link) != chain.end()) break;
    chain.push_back(link);
    walk = link->parent;
  }
  Mat4 world = identity_matrix;
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) world = mat4_mul(world, (*link)->local());
  return world;
}

}  // namespace

ThingId Scene::add_thing(std::vector<Thing>& things, std::optional<std::string> kit, std::string name, Vec3 at) {
  Thing thing;
  thing.id = fresh_id(ids_of(things));
  thing.name = std::move(name);
  thing.kit = std::move(kit);
  thing.at = at;
  things.push_back(std::move(thing));
  return things.back().id;
}

void Scene::round_values() {
  for (Thing& thing : things) {
    for (Vec3* v : {&thing.at, &thing.turn, &thing.size}) {
      for (double& x : *v) x = round_value(x);
    }
  }
}

Mat4 Scene::world_matrix(ThingId id) const { return world_of(things, index_of(things), id); }

std::unordered_map<ThingId, Mat4> Scene::world_matrices() const {
  const Index index = index_of(things);
  std::unordered_map<ThingId, Mat4> worlds;
  worlds.reserve(things.size());
  for (const Thing& thing : things) worlds.emplace(thing.id, world_of(things, index, thing.id));
  return worlds;
}

void Scene::remove_with_descendants(std::vector<Thing>& things, ThingId id) {
  const Index index = index_of(things);
  std::vector<Thing> kept;
  kept.reserve(things.size());
  for (const Thing& thing : things) {
    if (!reaches(things, index, thing.id, id)) kept.push_back(thing);
  }
  things = std::move(kept);
}

std::optional<ThingId> Scene::duplicate(std::vector<Thing>& things, ThingId id) {
  const Index index = index_of(things);
  const auto found = index.find(id);
  if (found == index.end()) return std::nullopt;
  std::vector<Thing> copies{things[found->second]};
  for (const Thing& thing : things) {
    if (thing.id != id && reaches(things, index, thing.id, id)) copies.push_back(thing);
  }
  std::unordered_set<ThingId> taken = ids_of(things);
  std::unordered_map<ThingId, ThingId> new_ids;
  for (const Thing& copy : copies) {
    const ThingId fresh = fresh_id(taken);
    taken.insert(fresh);
    new_ids.emplace(copy.id, fresh);
  }
  for (size_t i = 0; i < copies.size(); ++i) {
    Thing& copy = copies[i];
    if (i == 0) {
      copy.name = std::format("{} (copy)", copy.name);
    } else {
      copy.parent = new_ids.at(copy.parent);
    }
    copy.id = new_ids.at(copy.id);
  }
  const ThingId copied = copies.front().id;
  things.insert(things.end(), copies.begin(), copies.end());
  return copied;
}

bool Scene::reparent(ThingId id, ThingId parent) {
  if (parent == id) return false;
  const Index index = index_of(things);
  if (parent != 0 && (!index.contains(parent) || reaches(things, index, parent, id))) return false;
  const auto found = index.find(id);
  if (found == index.end() || things[found->second].parent == parent) return false;
  const Vec3 world_position = translation(world_matrix(id));
  const Mat4 parent_world = parent == 0 ? identity_matrix : world_matrix(parent);
  Thing& thing = things[found->second];
  thing.parent = parent;
  thing.at = transform_point(mat4_inverse(parent_world), world_position);
  return true;
}

void Scene::subtree(ThingId parent, int depth, std::vector<std::pair<ThingId, int>>& out) const {
  std::unordered_set<ThingId> listed;
  for (const auto& [id, d] : out) listed.insert(id);
  // Children by parent, in list order, so the walk costs one pass over the things.
  std::unordered_map<ThingId, std::vector<ThingId>> children;
  for (const Thing& thing : things) children[thing.parent].push_back(thing.id);
  const auto walk = [&](const auto& self, ThingId under, int level) -> void {
    const auto found = children.find(under);
    if (found == children.end()) return;
    for (ThingId child : found->second) {
      if (!listed.insert(child).second) continue;
      out.emplace_back(child, level);
      self(self, child, level + 1);
    }
  };
  walk(walk, parent, depth);
}

void Scene::frame_all() {
  Vec3 centre{0, 0, 0};
  double radius = 8;
  if (!things.empty()) {
    std::vector<Vec3> places;
    places.reserve(things.size());
    const std::unordered_map<ThingId, Mat4> worlds = world_matrices();
    for (const Thing& thing : things) places.push_back(translation(worlds.at(thing.id)));
    for (const Vec3& p : places) centre = centre + p;
    centre = centre * (1.0 / static_cast<double>(places.size()));
    double farthest = 0;
    for (const Vec3& p : places) farthest = std::max(farthest, length(p - centre));
    radius = std::max(0.5, std::max(4.0, farthest) + 3);
  }
  camera.target = centre;
  camera.distance = std::clamp(radius / std::sin(camera.fov / 2) * 1.15, 1.0, 2000.0);
}

void Scene::frame_selection() {
  if (!selection) {
    frame_all();
    return;
  }
  const std::optional<std::array<Vec3, 8>> corners = thing_box_corners(*this, *selection, model_boxes);
  if (!corners) return;
  Vec3 centre{0, 0, 0};
  for (const Vec3& corner : *corners) centre = centre + corner;
  centre = centre * (1.0 / 8);
  double radius = 0.5;
  for (const Vec3& corner : *corners) radius = std::max(radius, length(corner - centre));
  camera.target = centre;
  camera.distance = std::clamp(radius / std::sin(camera.fov / 2) * 1.15, 1.0, 2000.0);
}

const Thing* Scene::find(ThingId id) const {
  const auto found = std::ranges::find(things, id, &Thing::id);
  return found == things.end() ? nullptr : &*found;
}

Thing* Scene::find(ThingId id) {
  const auto found = std::ranges::find(things, id, &Thing::id);
  return found == things.end() ? nullptr : &*found;
}

}  // namespace editor
