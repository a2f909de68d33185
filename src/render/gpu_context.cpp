/*
 * Brings the GPU up through Dawn's WebGPU interface: an instance, a surface where there is a
 * window, an adapter that suits it, then a device and its queue, with a failure on the way
 * returned as an error text. GpuLayerStart can make the instance on a thread of its own
 * beforehand; create then joins that thread and takes the instance over. Requests block in
 * GpuContext::wait, and their callbacks fill the context being built. Errors the device reports
 * later gather in the shared GpuErrors. Free functions near the end derive the device's limits and
 * the surface's configuration from what the adapter offers.
 */
#include "render/gpu_context.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "common/format.h"
#include "render/pipeline_cache.h"
#include "render/vulkan_drivers.h"

namespace render {

std::string text_of(wgpu::StringView view) {
  if (view.data == nullptr) return {};
  // WGPU_STRLEN marks text that ends at its null byte, so it can't serve as a count; with any
  // other length the text needn't end in a null byte, and the length alone bounds it.
  if (view.length == WGPU_STRLEN) return std::string(view.data);
  return std::string(view.data, view.length);
}

// Locks because the device's callbacks may add a text from another thread while take empties the
// list.
void GpuErrors::add(std::string text) {
  std::lock_guard lock(mutex_);
  texts_.push_back(std::move(text));
}

std::vector<std::string> GpuErrors::take() {
  std::lock_guard lock(mutex_);
  // Leaves an empty list behind, so each text is handed out once.
  return std::exchange(texts_, {});
}

bool on_a_cpu(const GpuContext& gpu) {
  if (!gpu.adapter) return false;  // a context some tests make without one
  wgpu::AdapterInfo info;
  gpu.adapter.GetInfo(&info);
  return info.adapterType == wgpu::AdapterType::CPU;
}

// The match is exact and in lower case: "vulkan" gives Backends::vulkan, while "Vulkan" or an
// unknown name gives Backends::any rather than an error.
Backends backends_named(std::string_view name) {
  if (name == "vulkan") return Backends::vulkan;
  if (name == "dx12") return Backends::dx12;
  if (name == "metal") return Backends::metal;
  return Backends::any;
}

namespace {

std::unexpected<std::string> no_surface(std::string_view why) {
  return fail("no surface for the window: {}", why);
}
std::unexpected<std::string> no_adapter(std::string_view why) { return fail("no GPU adapter: {}", why); }
std::unexpected<std::string> no_device(std::string_view why) { return fail("no GPU device: {}", why); }
constexpr std::string_view kNoAnswer = "the request never answered";
constexpr std::string_view kNoWait = "the request couldn't be waited on";
constexpr std::string_view kNoLayer = "the GPU layer couldn't start";
constexpr std::string_view kOnlyNull = "none but the Null one, which draws nothing";
constexpr std::string_view kNoVulkanLoader =
    "this machine has no Vulkan loader (libvulkan.so.1, in Debian's package libvulkan1)";

// Whether the layer may be started for the back ends: not where Vulkan is asked for and its loader
// is missing, where the layer would only print a warning of its own and find no adapter.
bool layer_can_start(Backends backends) {
  // Backends::dx12 and Backends::metal pass without a look for the loader; any needs it just as
  // vulkan does.
  return (backends != Backends::any && backends != Backends::vulkan) || vulkan_loader_present();
}

wgpu::BackendType backend_type(Backends backends) {
  switch (backends) {
    case Backends::vulkan: return wgpu::BackendType::Vulkan;
    case Backends::dx12: return wgpu::BackendType::D3D12;
    case Backends::metal: return wgpu::BackendType::Metal;
    case Backends::any: break;
  }
  // Backends::any ends here: Undefined leaves the choice of back end to the layer.
  return wgpu::BackendType::Undefined;
}

std::string backend_text(wgpu::BackendType type) {
  switch (type) {
    case wgpu::BackendType::Vulkan: return "Vulkan";
    case wgpu::BackendType::D3D12: return "Dx12";
    case wgpu::BackendType::Metal: return "Metal";
    case wgpu::BackendType::OpenGL:
    case wgpu::BackendType::OpenGLES: return "Gl";
    case wgpu::BackendType::D3D11: return "Dx11";
    case wgpu::BackendType::WebGPU: return "WebGpu";
    case wgpu::BackendType::Null: return "Null";
    default: return "unknown";
  }
}

// Has to run before the instance looks for drivers, since it works through the process's
// environment; it does nothing for dx12 and metal.
void narrow_drivers_for(Backends backends) {
  if (backends == Backends::any || backends == Backends::vulkan) narrow_vulkan_drivers_without_gpu();
}

wgpu::Instance make_instance() {
  // GpuContext::wait gives WaitAny a timeout other than zero, which an instance accepts only with
  // this feature.
  static constexpr wgpu::InstanceFeatureName kFeatures[] = {wgpu::InstanceFeatureName::TimedWaitAny};
  wgpu::InstanceDescriptor descriptor;
  descriptor.requiredFeatureCount = 1;
  descriptor.requiredFeatures = kFeatures;
  return wgpu::CreateInstance(&descriptor);
}

wgpu::RequestAdapterOptions adapter_options(Backends backends, const wgpu::Surface& surface) {
  wgpu::RequestAdapterOptions options;
  options.powerPreference = wgpu::PowerPreference::HighPerformance;
  // A null surface, as GpuLayerStart and create_offscreen pass, puts no such condition on the
  // adapter.
  options.compatibleSurface = surface;
  // The fallback adapter is not forced, but a CPU adapter offered as the real one is taken.
  options.forceFallbackAdapter = false;
  options.backendType = backend_type(backends);
  return options;
}

Result<wgpu::Surface> window_surface(const wgpu::Instance& instance, SDL_Window* window) {
  if (window == nullptr) return no_surface("no window");
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  const char* driver = SDL_GetCurrentVideoDriver();
  wgpu::SurfaceDescriptor descriptor;
  // Both sources are declared out here because the descriptor only points at the chosen one, which
  // must still exist when CreateSurface reads it.
  wgpu::SurfaceSourceXlibWindow xlib;
  wgpu::SurfaceSourceWaylandSurface wayland;
  if (driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    wayland.display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WAYLAND_DISPLAY_POINTER, nullptr);
    wayland.surface = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_WAYLAND_SURFACE_POINTER, nullptr);
    if (wayland.display == nullptr || wayland.surface == nullptr)
      return no_surface("no Wayland surface");
    descriptor.nextInChain = &wayland;
  } else if (driver != nullptr && std::strcmp(driver, "x11") == 0) {
    // A property that isn't set comes back as the default given, null or 0, and the test below
    // catches it before the layer sees a useless handle.
    xlib.display = SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
    xlib.window = static_cast<std::uint64_t>(
        SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    if (xlib.display == nullptr || xlib.window == 0)
      return no_surface("no X11 window");
    descriptor.nextInChain = &xlib;
  } else {
    return no_surface(common::format("the video driver {} has no surface", driver ? driver : "(none)"));
  }
  wgpu::Surface surface = instance.CreateSurface(&descriptor);
  if (!surface) return no_surface("the GPU layer made none");
  return surface;
}

Result<GpuContext> request_device(wgpu::Instance instance, wgpu::Surface surface, Backends backends,
                                  const GpuContext::AdapterFound& found, const std::filesystem::path& cache) {
  GpuContext gpu;
  gpu.instance = std::move(instance);
  gpu.surface = std::move(surface);

  const wgpu::RequestAdapterOptions options = adapter_options(backends, gpu.surface);
  // Starts out as an error, so a wait that ended without an answer can't pass for success; the
  // callback clears it once the adapter is in gpu.
  std::optional<std::string> adapter_error = std::string(kNoAnswer);
  const wgpu::Future adapter_future = gpu.instance.RequestAdapter(
      &options, wgpu::CallbackMode::WaitAnyOnly,
      [&](wgpu::RequestAdapterStatus status, wgpu::Adapter adapter, wgpu::StringView message) {
        if (status == wgpu::RequestAdapterStatus::Success && adapter) {
          gpu.adapter = std::move(adapter);
          adapter_error.reset();
        } else {
          adapter_error = text_of(message);
          // Without a text of its own the error would end at the colon no_adapter puts before it.
          if (adapter_error->empty()) adapter_error = "none found";
        }
      });
  if (!gpu.wait(adapter_future)) return no_adapter(kNoWait);
  if (adapter_error) return no_adapter(*adapter_error);

  wgpu::AdapterInfo info;
  gpu.adapter.GetInfo(&info);
  // The layer offers its Null back end when nothing else is there: it draws nothing, and a shot
  // read from it would be whatever its memory held.
  if (info.backendType == wgpu::BackendType::Null) return no_adapter(kOnlyNull);
  gpu.adapter_name = text_of(info.device);
  if (gpu.adapter_name.empty()) gpu.adapter_name = text_of(info.description);
  gpu.backend_name = backend_text(info.backendType);

  if (gpu.surface) {
    wgpu::SurfaceCapabilities caps;
    gpu.surface.GetCapabilities(gpu.adapter, &caps);
    // Copied, as the arrays belong to caps, which frees them at the end of this block.
    gpu.caps.formats.assign(caps.formats, caps.formats + caps.formatCount);
    gpu.caps.present_modes.assign(caps.presentModes, caps.presentModes + caps.presentModeCount);
    gpu.caps.alpha_modes.assign(caps.alphaModes, caps.alphaModes + caps.alphaModeCount);
    gpu.caps.usages = caps.usages;
  }

  // At this point gpu has its adapter, names and surface capabilities, but no device, queue,
  // limits or error list. The hook has already run if the device request then fails.
  if (found) found(gpu);

  wgpu::Limits adapter_limits;
  gpu.adapter.GetLimits(&adapter_limits);
  // A named local because the descriptor keeps a pointer to it until RequestDevice is called.
  const wgpu::Limits limits = required_limits(adapter_limits);

  // Made before the request, so the callbacks set below have a list to add to from the device's
  // first moment.
  gpu.errors = std::make_shared<GpuErrors>();
  wgpu::DeviceDescriptor descriptor;
  descriptor.label = "kestrune";
  descriptor.requiredLimits = &limits;
  // The device may outlive this context (renderers hold its handle), so its callbacks own a
  // handle of the error list that is never freed: one small allocation a device.
  auto* holder = new std::shared_ptr<GpuErrors>(gpu.errors);
  descriptor.SetUncapturedErrorCallback(
      [](const wgpu::Device&, wgpu::ErrorType, wgpu::StringView message, std::shared_ptr<GpuErrors>* list) {
        (*list)->add(text_of(message));
      },
      holder);
  // AllowSpontaneous lets this run whenever the loss is noticed, on whichever thread notices it,
  // with nobody waiting on a future.
  descriptor.SetDeviceLostCallback(
      wgpu::CallbackMode::AllowSpontaneous,
      [](const wgpu::Device&, wgpu::DeviceLostReason reason, wgpu::StringView message,
         std::shared_ptr<GpuErrors>* list) {
        // Destroyed tells of a device let go on purpose, and CallbackCancelled of a callback
        // dropped as the instance goes away; neither is recorded, so an ordinary shutdown adds no
        // error.
        if (reason != wgpu::DeviceLostReason::Destroyed && reason != wgpu::DeviceLostReason::CallbackCancelled)
          (*list)->add(common::format("the GPU device was lost: {}", text_of(message)));
      },
      holder);
  // Declared outside the if because the descriptor points into it until RequestDevice is called.
  // With an empty cache path, as from create_offscreen, nothing is chained.
  WGPUDawnCacheDeviceDescriptor cached = WGPU_DAWN_CACHE_DEVICE_DESCRIPTOR_INIT;
  if (!cache.empty()) {
    chain_pipeline_cache(cached, cache);
    descriptor.nextInChain = reinterpret_cast<const wgpu::ChainedStruct*>(&cached.chain);
  }
  std::optional<std::string> device_error = std::string(kNoAnswer);
  const wgpu::Future device_future = gpu.adapter.RequestDevice(
      &descriptor, wgpu::CallbackMode::WaitAnyOnly,
      [&](wgpu::RequestDeviceStatus status, wgpu::Device device, wgpu::StringView message) {
        if (status == wgpu::RequestDeviceStatus::Success && device) {
          gpu.device = std::move(device);
          device_error.reset();
        } else {
          device_error = text_of(message);
        }
      });
  if (!gpu.wait(device_future)) return no_device(kNoWait);
  if (device_error) return no_device(*device_error);
  // Read back rather than copied from the request, since a device may have better limits than it
  // was asked for.
  gpu.device.GetLimits(&gpu.limits);
  gpu.queue = gpu.device.GetQueue();
  return gpu;
}

}  // namespace

GpuLayerStart::GpuLayerStart(Backends backends) {
  // Here, before the thread, as it changes this process's environment.
  narrow_drivers_for(backends);
  // The thread hands its result over through instance_ alone, which take and the destructor touch
  // only after joining, so it needs no lock. An early return leaves instance_ null, and create
  // reports that as kNoLayer.
  thread_ = std::thread([this, backends] {
    if (!layer_can_start(backends)) return;
    wgpu::Instance instance = make_instance();
    if (!instance) return;
    // The adapter itself is asked for again with the window's surface; the layer keeps what it
    // found of its back ends and drivers for that.
    const wgpu::RequestAdapterOptions options = adapter_options(backends, nullptr);
    const wgpu::Future found = instance.RequestAdapter(
        &options, wgpu::CallbackMode::WaitAnyOnly, [](wgpu::RequestAdapterStatus, wgpu::Adapter, wgpu::StringView) {});
    // The outcome is dropped: where no adapter is found, request_device asks again and reports it.
    // Waiting here also keeps the options and the instance alive until the request is over.
    static_cast<void>(instance.WaitAny(found, UINT64_MAX));
    instance_ = std::move(instance);
  });
}

// A std::thread destroyed while joinable ends the program, and the thread's lambda writes to this
// object, so a start that was never taken is waited for here.
GpuLayerStart::~GpuLayerStart() {
  if (thread_.joinable()) thread_.join();
}

// Blocks until the thread is done and gives the instance away; a second call finds nothing to join
// and returns a null instance.
wgpu::Instance GpuLayerStart::take() {
  if (thread_.joinable()) thread_.join();
  return std::move(instance_);
}

// True says only that the request completed; whether it succeeded is in what its callback stored.
// The timeout is in effect endless, so a request that never completes holds the caller.
bool GpuContext::wait(wgpu::Future future) const {
  return instance.WaitAny(future, UINT64_MAX) == wgpu::WaitStatus::Success;
}

Result<GpuContext> GpuContext::create(SDL_Window* window, Backends backends, const AdapterFound& found,
                                      const std::filesystem::path& cache, GpuLayerStart* started) {
  // Tested here although GpuLayerStart's thread makes the same test: that thread can only leave a
  // null instance behind, which would give the vaguer kNoLayer.
  if (!layer_can_start(backends)) return no_adapter(kNoVulkanLoader);
  // A start has already narrowed the drivers in its constructor, and its thread may still be
  // running until take joins it, so the environment is left alone here. The start should therefore
  // have been given the same back ends.
  if (started == nullptr) narrow_drivers_for(backends);
  wgpu::Instance instance = started != nullptr ? started->take() : make_instance();
  if (!instance) return no_adapter(kNoLayer);
  // The surface is made from the instance, so this comes before the instance is moved on; TRY
  // returns window_surface's error from here.
  wgpu::Surface surface = TRY(window_surface(instance, window));
  return request_device(std::move(instance), std::move(surface), backends, found, cache);
}

// With no surface, request_device leaves caps empty, and surface_configuration would have no
// format to choose for such a context.
Result<GpuContext> GpuContext::create_offscreen(Backends backends) {
  if (!layer_can_start(backends)) return no_adapter(kNoVulkanLoader);
  narrow_drivers_for(backends);
  wgpu::Instance instance = make_instance();
  if (!instance) return no_adapter(kNoLayer);
  return request_device(std::move(instance), nullptr, backends, {}, {});
}

// Only the three texture dimensions follow the adapter; the other values are fixed. They aren't
// lowered for a weaker adapter, whose device request fails instead, so raising one can shut out
// machines that worked before.
wgpu::Limits required_limits(const wgpu::Limits& adapter) {
  wgpu::Limits l;
  l.maxTextureDimension1D = adapter.maxTextureDimension1D;
  l.maxTextureDimension2D = adapter.maxTextureDimension2D;
  l.maxTextureDimension3D = adapter.maxTextureDimension3D;
  l.maxTextureArrayLayers = 256;
  l.maxBindGroups = 4;
  l.maxBindGroupsPlusVertexBuffers = 24;
  l.maxBindingsPerBindGroup = 1000;
  l.maxDynamicUniformBuffersPerPipelineLayout = 8;
  l.maxDynamicStorageBuffersPerPipelineLayout = 4;
  l.maxSampledTexturesPerShaderStage = 16;
  l.maxSamplersPerShaderStage = 16;
  l.maxStorageBuffersPerShaderStage = 4;
  l.maxStorageTexturesPerShaderStage = 4;
  l.maxUniformBuffersPerShaderStage = 12;
  l.maxUniformBufferBindingSize = 16384;
  l.maxStorageBufferBindingSize = 134217728;
  l.maxVertexBuffers = 8;
  l.maxBufferSize = 268435456;
  l.maxVertexAttributes = 16;
  l.maxVertexBufferArrayStride = 2048;
  l.maxInterStageShaderVariables = 15;
  // For the two alignments a smaller value is the better one, the reverse of the maximums: an
  // adapter that manages 64 meets a request for 256.
  l.minUniformBufferOffsetAlignment = 256;
  l.minStorageBufferOffsetAlignment = 256;
  l.maxColorAttachments = 4;
  l.maxColorAttachmentBytesPerSample = 32;
  l.maxComputeWorkgroupStorageSize = 16352;
  l.maxComputeInvocationsPerWorkgroup = 256;
  l.maxComputeWorkgroupSizeX = 256;
  l.maxComputeWorkgroupSizeY = 256;
  l.maxComputeWorkgroupSizeZ = 64;
  l.maxComputeWorkgroupsPerDimension = 65535;
  l.maxImmediateSize = 0;
  return l;
}

// Writes to these formats are encoded to sRGB by the GPU, which changes the stored bytes;
// choose_surface_format passes them over where it can.
bool is_srgb(wgpu::TextureFormat format) {
  using F = wgpu::TextureFormat;
  switch (format) {
    case F::RGBA8UnormSrgb:
    case F::BGRA8UnormSrgb:
    case F::BC1RGBAUnormSrgb:
    case F::BC2RGBAUnormSrgb:
    case F::BC3RGBAUnormSrgb:
    case F::BC7RGBAUnormSrgb:
    case F::ETC2RGB8UnormSrgb:
    case F::ETC2RGB8A1UnormSrgb:
    case F::ETC2RGBA8UnormSrgb:
    case F::ASTC4x4UnormSrgb:
    case F::ASTC5x4UnormSrgb:
    case F::ASTC5x5UnormSrgb:
    case F::ASTC6x5UnormSrgb:
    case F::ASTC6x6UnormSrgb:
    case F::ASTC8x5UnormSrgb:
    case F::ASTC8x6UnormSrgb:
    case F::ASTC8x8UnormSrgb:
    case F::ASTC10x5UnormSrgb:
    case F::ASTC10x6UnormSrgb:
    case F::ASTC10x8UnormSrgb:
    case F::ASTC10x10UnormSrgb:
    case F::ASTC12x10UnormSrgb:
    case F::ASTC12x12UnormSrgb: return true;
    default: return false;
  }
}

// Keeps the surface's own order: from BGRA8UnormSrgb, BGRA8Unorm, RGBA8Unorm it takes BGRA8Unorm.
// With nothing but sRGB formats it takes the first, and with none at all it gives Undefined.
wgpu::TextureFormat choose_surface_format(std::span<const wgpu::TextureFormat> formats) {
  for (const auto format : formats)
    if (!is_srgb(format)) return format;
  return formats.empty() ? wgpu::TextureFormat::Undefined : formats.front();
}

wgpu::PresentMode choose_present_mode(std::span<const wgpu::PresentMode> modes) {
  // Frames keep to their own deadline; a present that waits for the compositor would hold the
  // window's thread for as long as it doesn't draw the window (hidden, minimised, blanked).
  for (const auto wanted : {wgpu::PresentMode::Mailbox, wgpu::PresentMode::Immediate, wgpu::PresentMode::FifoRelaxed})
    if (std::ranges::contains(modes, wanted)) return wanted;
  // Reached when none of the three is offered. WebGPU has every surface support Fifo, so it needs
  // no lookup. The order above is the preference, not the surface's: from Fifo, Immediate the
  // result is Immediate.
  return wgpu::PresentMode::Fifo;
}

void resize(wgpu::SurfaceConfiguration& config, std::uint32_t width, std::uint32_t height) {
  // A surface can't be configured with a zero side, which a minimised window may report, so 0 ×
  // 600 becomes 1 × 600.
  config.width = width == 0 ? 1 : width;
  config.height = height == 0 ? 1 : height;
}

wgpu::SurfaceConfiguration surface_configuration(const GpuContext& gpu, std::uint32_t width,
                                                 std::uint32_t height) {
  wgpu::SurfaceConfiguration config;
  config.device = gpu.device;
  config.usage = wgpu::TextureUsage::RenderAttachment;
  // A software driver's window also takes copies: a picture of its size goes there by a copy
  // instead of a pass that shades every pixel on the processor.
  if (on_a_cpu(gpu) && (gpu.caps.usages & wgpu::TextureUsage::CopyDst))
    config.usage = config.usage | wgpu::TextureUsage::CopyDst;
  config.format = choose_surface_format(gpu.caps.formats);
  resize(config, width, height);
  config.presentMode = choose_present_mode(gpu.caps.present_modes);
  // The surface's first mode is taken as its preferred one; Auto stands in when the capabilities
  // list none.
  config.alphaMode = gpu.caps.alpha_modes.empty() ? wgpu::CompositeAlphaMode::Auto
                                                  : gpu.caps.alpha_modes.front();
  config.viewFormatCount = 0;
  return config;
}

}  // namespace render
