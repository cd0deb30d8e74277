#include "platform/gtk/web/compositing.h"

#include <unistd.h>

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

std::optional<std::string> chooseCompositing(WebKitSettings* settings) {
    if (currentDrawing().way == DrawingWay::NoCompositing) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    return currentDrawingLine();
}

std::pair<Compositing, std::string> compositingDecision() {
    switch (currentDrawing().reason) {
        case DrawingReason::UserVariables:
            return {Compositing::SetByEnvironment, drawingVariablesSet()};
        case DrawingReason::NoGpu:
            return {Compositing::OffWithoutGpu, {}};
        default:
            break;
    }
    // After a blank screen, a dead web process or a start that died, the way is not WebKit's own.
    return {
        currentDrawing().way == DrawingWay::Default ? Compositing::EngineDefault : Compositing::ChosenByCheck,
        {}};
}

}  // namespace halvik::platform
