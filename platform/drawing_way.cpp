#include "platform/drawing_way.h"

#include <algorithm>
#include <array>
#include <system_error>
#include <vector>

#include "common/file_contents.h"

namespace halvik::platform {

namespace {

constexpr std::array kNames = {"default", "shared-memory", "no-dmabuf", "no-compositing"};

std::string trimmed(std::optional<std::string> text) {
    if (!text) {
        return {};
    }
    const auto first = text->find_first_not_of(" \t\n");
    if (first == std::string::npos) {
        return {};
    }
    return text->substr(first, text->find_last_not_of(" \t\n") - first + 1);
}

std::optional<std::filesystem::path> firstRenderNode(const std::filesystem::path& drmClass) {
    std::vector<std::filesystem::path> nodes;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(drmClass, error), end; !error && entry != end;
         entry.increment(error)) {
        if (entry->path().filename().string().starts_with("renderD")) {
            nodes.push_back(entry->path());
        }
    }
    if (nodes.empty()) {
        return std::nullopt;
    }
    return *std::min_element(nodes.begin(), nodes.end());
}

std::string reasonText(DrawingReason reason) {
    switch (reason) {
        case DrawingReason::UserVariables:
            return "WebKit's variables set in the environment decide; the shell changes nothing";
        case DrawingReason::NoGpu:
            return "no GPU render node in /dev/dri (software GL would only cost memory)";
        case DrawingReason::FirstTry:
            return "nothing remembered for this GPU yet";
        case DrawingReason::Remembered:
            return "remembered for this GPU, driver and WebKit";
        case DrawingReason::StackChanged:
            return "the GPU, its driver or WebKit changed since the way was remembered";
        case DrawingReason::LastStartDied:
            return "the last start ended before its first page was painted";
        case DrawingReason::StayedBlank:
            return "the window stayed blank while the page had loaded";
        case DrawingReason::ProcessDied:
            return "the web process died before the first page was painted";
    }
    return {};
}

}  // namespace

DrawingWay nextWay(DrawingWay way) {
    return way == DrawingWay::NoCompositing ? way : static_cast<DrawingWay>(static_cast<int>(way) + 1);
}

std::string_view wayName(DrawingWay way) {
    return kNames.at(static_cast<std::size_t>(way));
}

std::optional<DrawingWay> wayNamed(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == kNames[i]) {
            return static_cast<DrawingWay>(i);
        }
    }
    return std::nullopt;
}

std::optional<std::pair<const char*, const char*>> wayVariable(DrawingWay way) {
    switch (way) {
        case DrawingWay::SharedMemory:
            return std::pair("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1");
        case DrawingWay::NoDmabuf:
            return std::pair("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
        case DrawingWay::Default:
        case DrawingWay::NoCompositing:  // a setting of the view, which applies at run time too
            return std::nullopt;
    }
    return std::nullopt;
}

std::string wayDescription(DrawingWay way) {
    switch (way) {
        case DrawingWay::Default:
            return "WebKit's default";
        case DrawingWay::SharedMemory:
            return "shared-memory buffers (WEBKIT_DMABUF_RENDERER_FORCE_SHM=1)";
        case DrawingWay::NoDmabuf:
            return "no DMA-BUF renderer (WEBKIT_DISABLE_DMABUF_RENDERER=1)";
        case DrawingWay::NoCompositing:
            return "no compositing (hardware acceleration policy never)";
    }
    return {};
}

GraphicsStack readGraphicsStack(const std::filesystem::path& drmClass, const std::filesystem::path& modules,
                                std::string webkitVersion) {
    GraphicsStack stack{.gpu = {}, .driverVersion = {}, .webkit = std::move(webkitVersion)};
    const auto node = firstRenderNode(drmClass);
    if (!node) {
        return stack;
    }
    const auto device = *node / "device";
    std::error_code error;
    const std::string driver = std::filesystem::read_symlink(device / "driver", error).filename().string();
    stack.gpu = (driver.empty() ? std::string("unknown") : driver) + " " +
                trimmed(fileContents(device / "vendor")) + ":" + trimmed(fileContents(device / "device"));
    if (!driver.empty()) {
        stack.driverVersion = trimmed(fileContents(modules / driver / "version"));
    }
    return stack;
}

DrawingChoice chooseDrawingAtStart(bool userVariables, bool gpu,
                                   const std::optional<RememberedDrawing>& remembered,
                                   std::optional<DrawingWay> interrupted, const GraphicsStack& now) {
    if (userVariables) {
        return {DrawingWay::Default, DrawingReason::UserVariables};
    }
    if (!gpu) {
        return {DrawingWay::NoCompositing, DrawingReason::NoGpu};
    }
    if (interrupted) {
        return {nextWay(*interrupted), DrawingReason::LastStartDied};
    }
    if (!remembered) {
        return {DrawingWay::Default, DrawingReason::FirstTry};
    }
    if (!(remembered->stack == now)) {
        return {DrawingWay::Default, DrawingReason::StackChanged};
    }
    return {remembered->way, DrawingReason::Remembered};
}

std::string drawingLine(const DrawingChoice& choice, std::optional<DrawingWay> failed) {
    if (choice.reason == DrawingReason::UserVariables) {
        return "drawing: " + reasonText(choice.reason);
    }
    std::string line = "drawing: pages are drawn with " + wayDescription(choice.way) + ": ";
    if (failed) {
        line += reasonText(choice.reason) + " with " + wayDescription(*failed);
        if (const DrawingWay next = nextWay(*failed); next != choice.way) {
            line += "; the next start tries " + wayDescription(next);
        }
        return line;
    }
    return line + reasonText(choice.reason);
}

ScreenState compareScreen(bool screenShowsSomething, bool pageShowsSomething) {
    if (screenShowsSomething) {
        return ScreenState::Painted;
    }
    // A page that paints nothing itself cannot be told from one that is not shown.
    return pageShowsSomething ? ScreenState::Blank : ScreenState::Unknown;
}

}  // namespace halvik::platform
