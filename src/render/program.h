// The carried WGSL programs, each beside the code that compiles it, compiled by the GPU layer at
// run time.
#pragma once

#include <string_view>

#include "common/result.h"
#include "render/gpu_context.h"

namespace render {

// The shader module of the carried program `name` ("frame", "ui"), the file "{folder}/{name}.wgsl"
// (the folder of the code that compiles it), labelled with its name. Fails with "the WGSL program {} isn't carried"
// or "the WGSL program {} doesn't compile: {the compiler's messages}".
Result<wgpu::ShaderModule> compile_program(const GpuContext& gpu, std::string_view name,
                                           std::string_view folder);

}  // namespace render
