// What the GPU layer compiles (programs, pipelines) kept in a folder between runs, so that a
// second start makes its pipelines from what the first one left instead of compiling again.
#pragma once

#include <webgpu/webgpu.h>

#include <filesystem>

namespace render {

// Chains a cache in `folder` into a device's descriptor; the folder is made when something is
// first stored. Entries are files named by the digest of their key, which they hold whole; one
// that can't be read or doesn't hold its key is a miss, and a store that fails is skipped: the
// cache only ever saves time. The descriptor keeps pointing at what it was given, which lives
// as long as the program.
void chain_pipeline_cache(WGPUDawnCacheDeviceDescriptor& descriptor, const std::filesystem::path& folder);

}  // namespace render
