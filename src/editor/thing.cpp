/*
 * Reads a scene value into a flat list of things and writes each thing back as JSON or as script
 * text. Reading takes each entry through thing_of, then mends the parents so that every walk up
 * them ends at the top. Both writers pass their vectors through round_value, as
 * Scene::round_values does, so kept and written numbers agree to four decimals. things_equal does
 * no rounding itself, so lists have to be rounded before they are compared.
 */
#include "editor/thing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "common/format.h"
#include "common/saturate.h"
#include "val/write.h"

namespace editor {
namespace {

constexpr double kRadiansADegree = 0.017453292519943295;

val::JsonValue vector_json(const Vec3& v) {
  return val::JsonValue::Array{round_value(v[0]), round_value(v[1]), round_value(v[2])};
}

// An id or a parent: clamped to 0 ... 4294967295 and truncated; NaN gives 0.
ThingId id_of(double number) {
  // Tested first because std::clamp hands NaN through: its comparisons with NaN are both false.
  if (std::isnan(number)) return 0;
  return common::saturate<ThingId>(std::clamp(number, 0.0, 4294967295.0));
}

// Saturating comes before clamping, so a number beyond the 64-bit range is brought into it before
// the tighter limit applies.
std::int64_t whole_of(double number) {
  return std::clamp(common::saturate<std::int64_t>(number), -kWholeNumberLimit, kWholeNumberLimit);
}

// Takes null, so the result of get can be passed straight in. It is all or nothing: one item that
// isn't a number, or a length other than 3, gives none and the caller's default replaces the whole
// vector.
std::optional<Vec3> vector_of(const val::JsonValue* value) {
  const val::JsonValue::Array* items = value ? value->as_array() : nullptr;
  if (!items || items->size() != 3) return std::nullopt;
  Vec3 out{};
  for (size_t i = 0; i < 3; ++i) {
    const std::optional<double> number = (*items)[i].as_number();
    if (!number) return std::nullopt;
    out[i] = *number;
  }
  return out;
}

// Only the id is required; another field that is missing or of the wrong type keeps its default.
std::optional<Thing> thing_of(const val::JsonValue& item) {
  if (!item.as_object()) return std::nullopt;
  const val::JsonValue* id = item.get("id");
  if (!id || !id->as_number()) return std::nullopt;
  Thing thing;
  thing.id = id_of(*id->as_number());
  // 0 stands for the top level in `parent`, so no thing may have it. Ids such as -3 and 0.5 come
  // out of id_of as 0 and are dropped here as well.
  if (thing.id == 0) return std::nullopt;
  if (const val::JsonValue* name = item.get("name"); name && name->as_string()) thing.name = *name->as_string();
  if (const val::JsonValue* kit = item.get("kit"); kit && kit->as_string()) thing.kit = *kit->as_string();
  if (const val::JsonValue* detail = item.get("detail"); detail && detail->as_number()) {
    thing.detail = whole_of(*detail->as_number());
  }
  if (const val::JsonValue* seed = item.get("seed"); seed && seed->as_number()) thing.seed = whole_of(*seed->as_number());
  thing.at = vector_of(item.get("at")).value_or(Vec3{0, 0, 0});
  thing.turn = vector_of(item.get("turn")).value_or(Vec3{0, 0, 0});
  thing.size = vector_of(item.get("size")).value_or(Vec3{1, 1, 1});
  if (const val::JsonValue* parent = item.get("parent"); parent && parent->as_number()) {
    thing.parent = id_of(*parent->as_number());
  }
  return thing;
}

// Plain ==, so 0 and -0 are the same, while NaN differs even from itself.
bool same_number(double a, double b) { return a == b; }

bool same_vector(const Vec3& a, const Vec3& b) {
  return same_number(a[0], b[0]) && same_number(a[1], b[1]) && same_number(a[2], b[2]);
}

}  // namespace

// A thing without a kit is written without detail and seed. The ids fit a double exactly, being at
// most 4294967295.
val::JsonValue Thing::to_json() const {
  val::JsonValue::Object out{{"id", static_cast<double>(id)}, {"name", name}};
  if (kit) {
    out.push_back({"kit", *kit});
    out.push_back({"detail", static_cast<double>(detail)});
    out.push_back({"seed", static_cast<double>(seed)});
  }
  out.push_back({"at", vector_json(at)});
  out.push_back({"turn", vector_json(turn)});
  out.push_back({"size", vector_json(size)});
  out.push_back({"parent", static_cast<double>(parent)});
  return out;
}

void Thing::append_script(std::string& out) const {
  // The key brings its own comma and opening bracket; only the closing bracket is added here.
  const auto vector = [&out](std::string_view key, const Vec3& v) {
    out += key;
    out += val::number_text(round_value(v[0]));
    out += ", ";
    out += val::number_text(round_value(v[1]));
    out += ", ";
    out += val::number_text(round_value(v[2]));
    out += ']';
  };
  out += "{ id: ";
  out += std::to_string(id);
  out += ", name: ";
  out += val::quote(name);
  if (kit) {
    out += ", kit: ";
    out += val::quote(*kit);
    out += ", detail: ";
    out += val::number_text(static_cast<double>(detail));
    out += ", seed: ";
    out += val::number_text(static_cast<double>(seed));
  }
  vector(", at: [", at);
  vector(", turn: [", turn);
  vector(", size: [", size);
  out += ", parent: ";
  out += std::to_string(parent);
  out += " }";
}

// Scales first, then turns about z, x and y in that order, then moves. The sizes multiply whole
// columns, so they stretch along the thing's own axes. With a turn of 90 about y and size (2, 1,
// 1), the point (1, 0, 0) lands at (0, 0, -2) before the move.
Mat4 Thing::local() const {
  const double cy = std::cos(turn[1] * kRadiansADegree), sy = std::sin(turn[1] * kRadiansADegree);
  const double cp = std::cos(turn[0] * kRadiansADegree), sp = std::sin(turn[0] * kRadiansADegree);
  const double cr = std::cos(turn[2] * kRadiansADegree), sr = std::sin(turn[2] * kRadiansADegree);
  return {(cy * cr + sy * sp * sr) * size[0],  cp * sr * size[0], (-sy * cr + cy * sp * sr) * size[0], 0,
          (-cy * sr + sy * sp * cr) * size[1], cp * cr * size[1], (sy * sr + cy * sp * cr) * size[1],  0,
          sy * cp * size[2],                   -sp * size[2],     cy * cp * size[2],                   0,
          at[0],                               at[1],             at[2],                               1};
}

// Relative to the parent only; Scene::world_matrix gives the whole chain.
Mat4 Thing::local_matrix(std::span<const Thing> things, ThingId id) {
  for (const Thing& thing : things) {
    if (thing.id == id) return thing.local();
  }
  return kIdentityMatrix;
}

std::vector<Thing> things_from_json(const val::JsonValue& value) {
  std::vector<Thing> things;
  if (!value.as_object()) return things;
  const val::JsonValue* list = value.get("things");
  if (!list || !list->as_array()) return things;
  std::unordered_set<ThingId> taken;
  for (const val::JsonValue& item : *list->as_array()) {
    std::optional<Thing> thing = thing_of(item);
    // The first thing with an id wins and later ones are dropped, so the index below has one place
    // for each id.
    if (thing && taken.insert(thing->id).second) things.push_back(std::move(*thing));
  }
  // Parents mended in list order, each change seen by the later steps: a parent that isn't there
  // becomes 0, and a thing whose walk up comes back to it goes to the top. Loops don't share
  // things (each thing has one parent), and cutting one never makes another, so that is the
  // first thing of each loop in list order; every loop is found in one pass over the things.
  std::unordered_map<ThingId, size_t> index;
  for (size_t i = 0; i < things.size(); ++i) index.emplace(things[i].id, i);
  // Has to come before the walks, whose index.at would throw on a parent that isn't in the list.
  for (Thing& thing : things) {
    if (thing.parent != 0 && !index.contains(thing.parent)) thing.parent = 0;
  }
  constexpr size_t kUnwalked = std::numeric_limits<size_t>::max();
  // For each thing, the start of the walk that first reached it. This tells a walk meeting its own
  // path from one joining a path already checked.
  std::vector<size_t> walked_from(things.size(), kUnwalked);
  for (size_t start = 0; start < things.size(); ++start) {
    size_t at = start;
    while (walked_from[at] == kUnwalked) {
      walked_from[at] = start;
      if (things[at].parent == 0) break;
      at = index.at(things[at].parent);
    }
    // A mark from an earlier start means the rest was already checked, and parent 0 means the top
    // was reached. Ids 5, 6, 7 with parents 6, 7, 6: the walk from place 0 marks 0, 1, 2 and comes
    // back to 1, so the loop is places 1 and 2, and thing 6 goes to the top with 5 and 7 under it.
    if (walked_from[at] != start || things[at].parent == 0) continue;
    // This walk came round to `at`: the loop is `at` and its parents back to it.
    size_t first = at;
    // A thing that is its own parent ends this at once, leaving itself as the first.
    for (size_t i = index.at(things[at].parent); i != at; i = index.at(things[i].parent)) first = std::min(first, i);
    things[first].parent = 0;
  }
  return things;
}

// Compares place by place, so the same things in another order are not equal.
bool things_equal(std::span<const Thing> a, std::span<const Thing> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Thing& x = a[i];
    const Thing& y = b[i];
    if (x.id != y.id || x.detail != y.detail || x.seed != y.seed || x.parent != y.parent || x.name != y.name ||
        x.kit != y.kit || !same_vector(x.size, y.size) || !same_vector(x.turn, y.turn) || !same_vector(x.at, y.at)) {
      return false;
    }
  }
  return true;
}

std::vector<Thing> things_to_vec(std::span<const Thing> things) { return {things.begin(), things.end()}; }

double round_value(double v) {
  const double scaled = v * 10000;
  // Catches NaN and infinity, and also a finite value so large that multiplying it overflows; each
  // comes back unchanged.
  if (!std::isfinite(scaled)) return v;
  const double rounded = std::round(scaled) / 10000;
  // -0.00003 rounds to -0, which equals 0 and is returned as plain 0, so no minus sign is left.
  // 1.23456 gives 1.2346.
  return rounded == 0 ? 0.0 : rounded;
}

// Things with the same kit, detail and seed share one key, and so one entry in the model boxes:
// kit "rock", detail 2, seed 7 gives "rock|2|7".
std::string model_key(const Thing& thing) {
  return common::format("{}|{}|{}", thing.kit.value_or(""), thing.detail, thing.seed);
}

}  // namespace editor
