#include "app/app_delegate.h"
#include "ui/zoom.h"

namespace halvik {

void AppDelegate::print() {
    // A status page is the shell's own note, not a page of the CRM: nothing to print.
    if (webView_ && !showsStatusPage(webView_->currentUri())) {
        webView_->print();
    }
}

}  // namespace halvik
