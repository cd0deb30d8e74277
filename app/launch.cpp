#include "app/app_delegate.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {}

}  // namespace halvik
