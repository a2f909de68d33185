// The scene the editor's and the scene screen's benchmarks time: 20 distinct models, in groups
// four deep, every fifth thing a group under the one before.
#pragma once

#include <cstddef>

#include "editor/scene.h"

namespace benchmark_scene {

// Twenty things of the kit, so that the bench builds real models for them.
inline constexpr const char* kKits[20] = {"fir",         "birch",       "oak",          "crooked",     "dead",
                                         "pine",        "palm",        "rock",         "columns",     "house-frame",
                                         "house-logs",  "house-stone", "house-planks", "tower-block", "tower-shed",
                                         "hut",         "lighthouse",  "buoy",         "barrel",      "crate"};

// `count` things, each model given a unit box in `boxes`.
inline editor::Scene big_scene(editor::ThingId count, editor::ModelBoxes& boxes) {
  editor::Scene scene;
  editor::ThingId last_group = 0;
  size_t made = 0;
  for (editor::ThingId id = 1; id <= count; ++id) {
    editor::Thing thing;
    thing.id = id;
    thing.at = {static_cast<double>(id % 37) - 18, 0, static_cast<double>(id % 23) - 11};
    thing.turn = {0, static_cast<double>(id * 7 % 360), 0};
    if (id % 5 == 1) {
      thing.name = "group";
      thing.parent = id > 20 && id % 20 != 1 ? last_group : 0;
      last_group = id;
    } else {
      thing.kit = kKits[made++ % 20];
      thing.name = *thing.kit;
      thing.parent = last_group;
      boxes[editor::model_key(thing)] = {-0.5, 0, -0.5, 0.5, 1, 0.5};
    }
    scene.things.push_back(thing);
  }
  return scene;
}

}  // namespace benchmark_scene
