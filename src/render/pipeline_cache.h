// What the GPU layer compiles (programs, pipelines) kept in a folder between runs, so that a
// second start makes its pipelines from what the first one left instead of compiling again.
#pragma once

#include <webgpu/webgpu.h>

#include <chrono>
#include <filesystem>

namespace render {

// Chains a cache in `folder` into a device's descriptor; the folder is made when something is
// first stored. Entries are files named by the digest of their key, which they hold whole; one
// that can't be read or doesn't hold its key is a miss, and a store that fails is skipped: the
// cache only ever saves time. A store writes below the folder alone, following no link: an
// entry that is a link is replaced, never the file it leads to, and a folder that is a link
// itself takes no entry. Stores are written on a thread of their own (common/disk_thread.h),
// never on the thread that makes a pipeline; those still waiting when the program ends are
// skipped. The descriptor keeps pointing at what it was given, which lives as long as the program.
void chain_pipeline_cache(WGPUDawnCacheDeviceDescriptor& descriptor, const std::filesystem::path& folder);

// Waits until every entry stored so far is written (or skipped), at most `bound` on the clock;
// gives whether they all were.
bool wait_for_stores(std::chrono::milliseconds bound);

}  // namespace render
