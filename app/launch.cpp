#include "app/app_delegate.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {
    // Titled in the language of this moment; a later change shows at the next start.
    page_.attach(window_.build(buildMenuBar(), page_, page_, log_));
    // The program's icon lies beside its resources: "<prefix>/share/icons".
    tray_.showItem(buildStatusItemMenu(), installation_.resourceDir
                                              ? (installation_.resourceDir->parent_path() / "icons").string()
                                              : "");
    // Before any child can exist. A quit that needs no question: the same steps as a confirmed one.
    shutdown_.watchSigterm([this] {
        applicationWillTerminate();
        platform_.application.exit(0);
    });
    page_.showStatus({StatusKind::Starting});
    backend_.launch();
}

}  // namespace halvik
