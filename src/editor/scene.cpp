#include "editor/scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "common/format.h"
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

// `id` and every thing whose chain of parents passes through it: the things walking up from which
// meets `id`. Found down the children, so it costs one pass over the things.
std::unordered_set<ThingId> with_descendants(std::span<const Thing> things, ThingId id) {
  std::unordered_map<ThingId, std::vector<ThingId>> children;
  for (const Thing& thing : things) children[thing.parent].push_back(thing.id);
  std::unordered_set<ThingId> found{id};
  std::vector<ThingId> open{id};
  while (!open.empty()) {
    const ThingId under = open.back();
    open.pop_back();
    const auto listed = children.find(under);
    if (listed == children.end()) continue;
    for (ThingId child : listed->second) {
      if (found.insert(child).second) open.push_back(child);
    }
  }
  return found;
}

// The chain from the thing up (stopping at 0, at an id that isn't there or at one met before),
// multiplied from the top-most down to the thing.
Mat4 world_of(std::span<const Thing> things, const Index& index, ThingId id) {
  std::vector<const Thing*> chain;
  std::unordered_set<ThingId> met;
  for (ThingId walk = id; walk != 0 && met.insert(walk).second;) {
    const auto found = index.find(walk);
    if (found == index.end()) break;
    chain.push_back(&things[found->second]);
    walk = chain.back()->parent;
  }
  Mat4 world = kIdentityMatrix;
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) world = mat4_mul(world, (*link)->local());
  return world;
}

// Every thing's world matrix in list order, each worked out once from its parent's, parents
// first, so deep chains cost no more than flat lists. A thing on a loop of parents (a list set by
// hand; a page's are mended when read) walks its own chain, as world_of does.
std::vector<Mat4> worlds_of(std::span<const Thing> things, const Index& index) {
  enum class Known : std::uint8_t { no, on_path, yes };
  const size_t n = things.size();
  std::vector<Known> known(n, Known::no);
  std::vector<size_t> place(n);  // where a thing stands on the path being walked
  std::vector<Mat4> worlds(n, kIdentityMatrix);
  std::vector<size_t> path;
  for (size_t start = 0; start < n; ++start) {
    if (known[start] == Known::yes) continue;
    // Up from the thing until a thing worked out, the top, or the path itself (a loop).
    path.clear();
    Mat4 above = kIdentityMatrix;
    for (size_t at = start;;) {
      known[at] = Known::on_path;
      place[at] = path.size();
      path.push_back(at);
      const auto parent = things[at].parent == 0 ? index.end() : index.find(things[at].parent);
      if (parent == index.end()) break;
      const size_t up = parent->second;
      if (known[up] == Known::yes) {
        above = worlds[up];
        break;
      }
      if (known[up] == Known::on_path) {
        for (size_t i = place[up]; i < path.size(); ++i) {
          worlds[path[i]] = world_of(things, index, things[path[i]].id);
          known[path[i]] = Known::yes;
        }
        path.resize(place[up]);
        above = worlds[up];
        break;
      }
      at = up;
    }
    for (auto link = path.rbegin(); link != path.rend(); ++link) {
      worlds[*link] = mat4_mul(above, things[*link].local());
      above = worlds[*link];
      known[*link] = Known::yes;
    }
  }
  return worlds;
}

// The points' middle (their mean) and the distance from it to the farthest of them; the points
// are at least one.
std::pair<Vec3, double> middle_and_reach(std::span<const Vec3> points) {
  Vec3 middle{0, 0, 0};
  for (const Vec3& p : points) middle = middle + p;
  middle = middle * (1.0 / static_cast<double>(points.size()));
  double farthest = 0;
  for (const Vec3& p : points) farthest = std::max(farthest, length(p - middle));
  return {middle, farthest};
}

// The camera looking at `centre` from far enough that a ball of `radius` around it fits the
// view with some room; yaw, pitch and field of view stay.
void aim_camera(OrbitCamera& camera, const Vec3& centre, double radius) {
  camera.target = centre;
  camera.distance = std::clamp(radius / std::sin(camera.fov / 2) * 1.15, 1.0, 2000.0);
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
  const std::vector<Mat4> worlds = worlds_of(things, index_of(things));
  std::unordered_map<ThingId, Mat4> by_id;
  by_id.reserve(things.size());
  for (size_t i = 0; i < things.size(); ++i) by_id.emplace(things[i].id, worlds[i]);
  return by_id;
}

void Scene::remove_with_descendants(std::vector<Thing>& things, ThingId id) {
  const std::unordered_set<ThingId> going = with_descendants(things, id);
  std::erase_if(things, [&](const Thing& thing) { return going.contains(thing.id); });
}

std::optional<ThingId> Scene::duplicate(std::vector<Thing>& things, ThingId id) {
  const Index index = index_of(things);
  const auto found = index.find(id);
  if (found == index.end()) return std::nullopt;
  const std::unordered_set<ThingId> under = with_descendants(things, id);
  std::vector<Thing> copies{things[found->second]};
  for (const Thing& thing : things) {
    if (thing.id != id && under.contains(thing.id)) copies.push_back(thing);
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
      copy.name = common::format("{} (copy)", copy.name);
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
  if (parent != 0 && (!index.contains(parent) || with_descendants(things, id).contains(parent))) return false;
  const auto found = index.find(id);
  if (found == index.end() || things[found->second].parent == parent) return false;
  const Vec3 world_position = translation(world_matrix(id));
  const Mat4 parent_world = parent == 0 ? kIdentityMatrix : world_matrix(parent);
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
  if (things.empty()) {
    aim_camera(camera, {0, 0, 0}, 8);
    return;
  }
  std::vector<Vec3> places;
  places.reserve(things.size());
  const std::unordered_map<ThingId, Mat4> worlds = world_matrices();
  for (const Thing& thing : things) places.push_back(translation(worlds.at(thing.id)));
  const auto [centre, farthest] = middle_and_reach(places);
  aim_camera(camera, centre, std::max(4.0, farthest) + 3);
}

void Scene::frame_selection() {
  if (!selection) {
    frame_all();
    return;
  }
  const std::optional<std::array<Vec3, 8>> corners = thing_box_corners(*this, *selection, model_boxes);
  if (!corners) return;
  const auto [centre, farthest] = middle_and_reach(*corners);
  aim_camera(camera, centre, std::max(0.5, farthest));
}

const Thing* Scene::find(ThingId id) const {
  const auto found = std::ranges::find(things, id, &Thing::id);
  return found == things.end() ? nullptr : &*found;
}

Thing* Scene::find(ThingId id) {
  const auto found = std::ranges::find(things, id, &Thing::id);
  return found == things.end() ? nullptr : &*found;
}

std::optional<ThingId> pick_thing(const Scene& scene, const ModelBoxes& boxes, const Vec3& origin,
                                  const Vec3& direction) {
  const std::unordered_map<ThingId, Mat4> worlds = scene.world_matrices();
  std::optional<ThingId> best;
  double best_key = std::numeric_limits<double>::infinity();
  for (const Thing& thing : scene.things) {
    if (!thing.kit) continue;
    const auto box = boxes.find(model_key(thing));
    if (box == boxes.end()) continue;
    const Mat4& world = worlds.at(thing.id);
    const Mat4 inverse = mat4_inverse(world);
    const Vec3 o = transform_point(inverse, origin);
    const Vec3 e = transform_direction(inverse, direction);
    double tn = -std::numeric_limits<double>::infinity(), tf = std::numeric_limits<double>::infinity();
    bool miss = false;
    for (size_t i = 0; i < 3 && !miss; ++i) {
      const double low = box->second[i], high = box->second[i + 3];
      if (std::fabs(e[i]) < 1e-12) {
        miss = o[i] < low || o[i] > high;
        continue;
      }
      const double t1 = (low - o[i]) / e[i], t2 = (high - o[i]) / e[i];
      tn = std::max(tn, std::min(t1, t2));
      tf = std::min(tf, std::max(t1, t2));
      miss = tn > tf;
    }
    if (miss || tf < 0) continue;
    const Vec3 hit = transform_point(world, o + e * std::max(tn, 0.0));
    const double key = dot(hit - origin, direction);
    if (!best || key < best_key) {
      best = thing.id;
      best_key = key;
    }
  }
  return best;
}

std::optional<std::array<Vec3, 8>> thing_box_corners(const Scene& scene, ThingId id, const ModelBoxes& boxes) {
  const Thing* thing = scene.find(id);
  if (!thing) return std::nullopt;
  ModelBox box{-0.3, -0.3, -0.3, 0.3, 0.3, 0.3};
  if (thing->kit) {
    if (const auto known = boxes.find(model_key(*thing)); known != boxes.end()) box = known->second;
  }
  const Mat4 world = scene.world_matrix(id);
  std::array<Vec3, 8> corners{};
  for (size_t i = 0; i < 8; ++i) {
    corners[i] = transform_point(world, {box[(i & 1) ? 3 : 0], box[(i & 2) ? 4 : 1], box[(i & 4) ? 5 : 2]});
  }
  return corners;
}

}  // namespace editor
