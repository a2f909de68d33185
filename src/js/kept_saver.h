// Saving a page's kept values off the page's thread, and which page may save a store.
//
// The page's thread only hands its values over (save_kept); they are written on a disk thread of
// the process's own (common/disk_thread.h), one store at a time, whole and atomically. A burst of
// hand-overs makes one write of the latest values: what waits to be written is the page itself,
// read when the write begins, under the page's `kept_mutex`, so the page's thread never waits on
// the disk. Nothing waits on that thread but an opening and a farewell, each for at most
// `common::kDiskGrace`: a store on a disk that doesn't answer holds no frame and no close.
//
// A store is held by the page that opened it last. A page stopped or left behind (a farewell that
// sat in a native step, then finished after the next play had opened the store) never writes
// over the values of a later page of the process: once a later page holds the store, what the
// earlier one hands over is dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "js/host_state.h"
#include "js/kept.h"

namespace js {

struct KeptOpening {
  KeptFile file;
  std::uint64_t hold = 0;  // the opening page's hold (HostState::store_hold)
};

// Takes the store at `path` for a page that opens it, and reads it (read_kept_file): first waits,
// at most `common::kDiskGrace`, for what the pages that held it before handed over to be written,
// so the page begins with their last values; from then on what they hand over is dropped.
KeptOpening open_kept_store(const std::filesystem::path& path);

// Hands the page's values over to be written when it has a store it may write and still holds
// it, and returns at once. The page goes on with its values in memory when a write fails; the
// first failure after a success is said in one line on standard error ("the kept values couldn't
// be saved in {}: {}").
void save_kept(const std::shared_ptr<HostState>& state);

// Waits until what was handed over for the store at `path` is written (or dropped), at most
// `bound`; gives whether it is.
bool wait_for_kept_saves(const std::filesystem::path& path, std::chrono::milliseconds bound);

// The stores whose values were handed over and are not written yet.
std::vector<std::filesystem::path> kept_saves_under_way();

// Waits until every store's values handed over are written (or dropped), however long the disk
// takes: for the program's end, once its windows are gone.
void wait_for_every_kept_save();

}  // namespace js
