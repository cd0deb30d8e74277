#include "platform/gtk/web/compositing.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/gtk/web/drawing_fallback.h"

namespace halvik::platform {

bool hasRenderNode(const std::filesystem::path& dri) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(dri, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("renderD") && access(entry->path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

constexpr const char* kCompositingVariables[] = {"WEBKIT_DISABLE_COMPOSITING_MODE",
                                                 "WEBKIT_FORCE_COMPOSITING_MODE"};

}  // namespace

bool compositingChosenByEnvironment() {
    for (const char* name : kCompositingVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

std::optional<std::string> chooseCompositing(WebKitSettings* settings) {
    if (currentDrawing().way == DrawingWay::NoCompositing) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    return currentDrawingLine();
}

std::pair<Compositing, std::string> compositingDecision() {
    for (const char* name : kCompositingVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return {Compositing::SetByEnvironment, std::string(name) + "=" + value};
        }
    }
    const DrawingChoice drawing = currentDrawing();
    if (drawing.reason == DrawingReason::NoGpu) {
        return {Compositing::OffWithoutGpu, {}};
    }
    return {Compositing::EngineDefault, {}};
}

}  // namespace halvik::platform
