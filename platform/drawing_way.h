// The ways WebKit can be asked to draw a page, from the fastest to the one that always paints, and the
// rule that picks the way a start begins with: the user's own WEBKIT_* variables win (the shell only
// reports), a machine without a GPU draws without compositing, a start after one that died in its
// graphics set-up moves one way on, and otherwise what painted before on the same GPU, driver and WebKit
// is used again (anything changed tries WebKit's default again). Plain rules, any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvik::platform {

// In the order tried. Only NoCompositing can be applied to a running view; the others are WebKit
// variables read once per process, so they take effect at the next start.
enum class DrawingWay { Default, SharedMemory, NoDmabuf, NoCompositing };

// The way after `way`; the last stays the last.
DrawingWay nextWay(DrawingWay way);
// The word kept in the remembered-choice file ("default", "shared-memory", "no-dmabuf", "no-compositing").
std::string_view wayName(DrawingWay way);
std::optional<DrawingWay> wayNamed(std::string_view name);
// What the way is, for the log and About ("shared-memory buffers (WEBKIT_DMABUF_RENDERER_FORCE_SHM=1)").
std::string wayDescription(DrawingWay way);
// The variable and value the shell sets for `way` before WebKit starts, if any.
std::optional<std::pair<const char*, const char*>> wayVariable(DrawingWay way);

// What a remembered choice is valid for.
struct GraphicsStack {
    std::string gpu;            // "driver vendor:device" of the first render node; empty without one
    std::string driverVersion;  // the driver module's version where the kernel tells it
    std::string webkit;         // "2.50.6"
    bool operator==(const GraphicsStack&) const = default;
};

// The first render node's driver and device under `drmClass` (/sys/class/drm), and the driver's
// version under `modules` (/sys/module).
GraphicsStack readGraphicsStack(const std::filesystem::path& drmClass, const std::filesystem::path& modules,
                                std::string webkitVersion);

enum class DrawingReason {
    UserVariables,  // WEBKIT_* set by the user: WebKit decides, the shell only reports
    NoGpu,          // no render node: only software GL, which compositing would only cost memory
    FirstTry,       // nothing remembered for this machine
    Remembered,     // what painted (or was next to try) on this GPU, driver and WebKit
    StackChanged,   // remembered for another GPU, driver or WebKit
    LastStartDied,  // the last start ended before its first page was painted
    StayedBlank,    // this start's page stayed blank on screen
    ProcessDied,    // this start's web process died before its first page was painted
};

struct DrawingChoice {
    DrawingWay way = DrawingWay::Default;
    DrawingReason reason = DrawingReason::FirstTry;
};

struct RememberedDrawing {
    GraphicsStack stack;
    DrawingWay way = DrawingWay::Default;
};

// The way a start begins with. `interrupted`: the way the last start was setting up when it ended
// before its first painted page (its marker), if it did.
DrawingChoice chooseDrawingAtStart(bool userVariables, bool gpu,
                                   const std::optional<RememberedDrawing>& remembered,
                                   std::optional<DrawingWay> interrupted, const GraphicsStack& now);

// The one log line for `choice` ("pages are drawn with WebKit's default: ..."); `failed` is the way that
// failed when the choice was made during this start.
std::string drawingLine(const DrawingChoice& choice, std::optional<DrawingWay> failed = std::nullopt);

// Whether what GTK drew of the view, and WebKit's own snapshot of the page, have a non-transparent pixel.
enum class ScreenState { Painted, Blank, Unknown };
ScreenState compareScreen(bool screenShowsSomething, bool pageShowsSomething);

}  // namespace halvik::platform
