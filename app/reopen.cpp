#include "app/app_delegate.h"

namespace halvik {

bool AppDelegate::applicationShouldHandleReopen() {
    if (window_) {
        window_->show();
    }
    return true;
}

}  // namespace halvik
