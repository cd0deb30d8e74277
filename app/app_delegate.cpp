#include "app/app_delegate.h"

namespace halvik {

AppDelegate::AppDelegate(const Config& config, const Installation& installation, platform::Platform& platform)
    : config_(config), installation_(installation), platform_(platform), scope_(platform.queue) {}

AppDelegate::~AppDelegate() = default;

}  // namespace halvik
