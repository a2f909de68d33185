// Pipelines by key, each made the first time it is asked for, or begun ahead on the GPU layer's
// own threads and taken then (waiting for it if it isn't ready yet). One that failed ahead is
// made again when asked for, where its error comes out as any other pipeline's.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <map>
#include <memory>
#include <utility>

#include "render/gpu_context.h"
#include "render/gpu_objects.h"

namespace render {

template <typename Key>
class PipelineTable {
 public:
  // Begins making the pipeline of `key` unless it is made or begun already.
  template <typename BeginAhead>
  void begin(const Key& key, const BeginAhead& begin_ahead) {
    if (made_.contains(key) || making_.contains(key)) return;
    making_.emplace(key, begin_ahead());
  }

  // The pipeline of `key`: the one made, the one begun once ready, else `make_now()`'s.
  template <typename MakeNow>
  wgpu::RenderPipeline get(const GpuContext& gpu, const Key& key, const MakeNow& make_now) {
    if (const auto found = made_.find(key); found != made_.end()) return found->second;
    wgpu::RenderPipeline pipeline;
    if (const auto making = making_.find(key); making != making_.end()) {
      const std::shared_ptr<PipelineMaking> begun = std::move(making->second);
      making_.erase(making);
      if (begun->pipeline || gpu.wait(begun->future)) pipeline = begun->pipeline;
    }
    if (!pipeline) pipeline = make_now();
    made_.emplace(key, pipeline);
    return pipeline;
  }

 private:
  std::map<Key, wgpu::RenderPipeline> made_;
  std::map<Key, std::shared_ptr<PipelineMaking>> making_;
};

}  // namespace render
