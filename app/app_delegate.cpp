#include "app/app_delegate.h"

namespace halvik {

AppDelegate::AppDelegate(const Config& config, const Installation& installation, platform::Platform& platform)
    : config_(config),
      installation_(installation),
      platform_(platform),
      tunnel_(installation.executableDir, config.dataDir, platform.queue, platform.clock, services_,
              [this](const std::string& executable, const std::vector<std::string>& arguments) {
                  return process(executable, arguments);
              }),
      scope_(platform.queue) {}

AppDelegate::~AppDelegate() = default;

}  // namespace halvik
