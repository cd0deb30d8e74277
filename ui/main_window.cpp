#include "app/app_delegate.h"

namespace halvik {

// The window arrives with the window layer; until then the shell runs without one.
void AppDelegate::buildWindow() {}

}  // namespace halvik
