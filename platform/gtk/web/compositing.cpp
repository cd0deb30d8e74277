#include "platform/gtk/web/compositing.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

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

namespace {

// Taken once: a render node that appears later does not change the views made before.
bool softwareOnlyHere() {
    static const bool softwareOnly = !compositingChosenByEnvironment() && !hasRenderNode("/dev/dri");
    return softwareOnly;
}

}  // namespace

std::optional<std::string> chooseCompositing(WebKitSettings* settings) {
    if (!softwareOnlyHere()) {
        return std::nullopt;
    }
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    return "no GPU render node in /dev/dri: pages are drawn without compositing (software GL would only "
           "cost memory)";
}

std::pair<Compositing, std::string> compositingDecision() {
    for (const char* name : kCompositingVariables) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return {Compositing::SetByEnvironment, std::string(name) + "=" + value};
        }
    }
    return {softwareOnlyHere() ? Compositing::OffWithoutGpu : Compositing::EngineDefault, {}};
}

}  // namespace halvik::platform
