// The GPU of one window (or of off-screen drawing): instance, surface, adapter, device and queue.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"

struct SDL_Window;

namespace render {

// Which back ends the adapter may come from.
enum class Backends { any, vulkan, dx12, metal };

// What the surface offers this adapter, in the order the layer gives it.
struct SurfaceCaps {
  std::vector<wgpu::TextureFormat> formats;
  std::vector<wgpu::PresentMode> present_modes;
  std::vector<wgpu::CompositeAlphaMode> alpha_modes;
  wgpu::TextureUsage usages = wgpu::TextureUsage::None;
};

// GPU validation and out-of-memory errors the device reported outside any error scope.
class GpuErrors {
 public:
  void add(std::string text);
  // The errors so far, emptied.
  std::vector<std::string> take();

 private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

// The GPU layer started on a thread of its own: its instance made and its adapters looked for
// (where the layer loads every installed driver to find them, the longest step of a start)
// while the caller starts its video and makes its window.
class GpuLayerStart {
 public:
  explicit GpuLayerStart(Backends backends);
  GpuLayerStart(const GpuLayerStart&) = delete;
  GpuLayerStart& operator=(const GpuLayerStart&) = delete;
  ~GpuLayerStart();
  // Waits for the start: the instance, none where the layer couldn't start.
  wgpu::Instance take();

 private:
  wgpu::Instance instance_;
  std::thread thread_;  // last: it writes instance_
};

struct GpuContext {
  // Kept to wait on the layer's futures (adapter, device, buffer maps, error scopes); first, so
  // that it goes last, after the surface and device made from it.
  wgpu::Instance instance;
  wgpu::Adapter adapter;
  std::string adapter_name;
  std::string backend_name;  // "Vulkan", "Dx12", "Metal", "Gl", ...
  wgpu::Device device;       // labelled "kestrune"
  wgpu::Queue queue;
  // The window behind the surface is the caller's and must outlive the context. The surface is
  // let go before the device (its swap chain was made on it).
  wgpu::Surface surface;  // none off-screen
  SurfaceCaps caps;  // empty off-screen
  wgpu::Limits limits;
  std::shared_ptr<GpuErrors> errors;

  // Called with the context once its adapter (its name, back end and the surface's
  // capabilities) is known, before the device is asked for: work that needs only the adapter
  // can start while the device is made.
  using AdapterFound = std::function<void(const GpuContext&)>;

  // A context that draws into the window (X11 or Wayland, as SDL runs it). Fails with "no
  // surface for the window: {}", "no GPU adapter: {}" (none of the back ends allowed, no Vulkan
  // loader on the machine, or the layer couldn't start) or "no GPU device: {}", each with the
  // layer's reason. With a `cache` folder, what the layer compiles is kept there for the next
  // start (render/pipeline_cache.h).
  // A layer `started` ahead (for the same back ends) is taken and used.
  static Result<GpuContext> create(SDL_Window* window, Backends backends, const AdapterFound& found = {},
                                   const std::filesystem::path& cache = {}, GpuLayerStart* started = nullptr);
  // The same set-up with no surface, for drawing that is only read back; fails as create does,
  // without the surface.
  static Result<GpuContext> create_offscreen(Backends backends);

  // Blocks until the future completes; false when it could not be waited on.
  bool wait(wgpu::Future future) const;
};

// Whether the context's adapter is a CPU one (a software driver such as lavapipe).
bool on_a_cpu(const GpuContext& gpu);

// The backend set named on the command line ("vulkan", "dx12", "metal"; anything else: any).
Backends backends_named(std::string_view name);

// The device request: the adapter's own texture dimensions and the rest fixed.
wgpu::Limits required_limits(const wgpu::Limits& adapter);

// sRGB formats are those that differ from their own non-sRGB form.
bool is_srgb(wgpu::TextureFormat format);
// The first format that is not sRGB, else the first; Undefined when there is none.
wgpu::TextureFormat choose_surface_format(std::span<const wgpu::TextureFormat> formats);
// A mode whose present never waits for the compositor where offered (mailbox, else immediate),
// else FIFO-relaxed, else FIFO.
wgpu::PresentMode choose_present_mode(std::span<const wgpu::PresentMode> modes);
// The one configuration both windows use; a side of 0 becomes 1.
wgpu::SurfaceConfiguration surface_configuration(const GpuContext& gpu, std::uint32_t width,
                                                 std::uint32_t height);

// After a resize only the size changes, again at least 1 x 1.
void resize(wgpu::SurfaceConfiguration& config, std::uint32_t width, std::uint32_t height);

std::string text_of(wgpu::StringView view);

}  // namespace render
