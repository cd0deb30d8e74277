#include "app/app_delegate.h"

namespace halvik {

void AppDelegate::applicationDidFinishLaunching() {
    // Titled in the language of this moment; a later change shows at the next start.
    // The starting page from the view's first moment: the page's process starts while the window is built.
    page_.attach(
        window_.build(buildMenuBar(), page_, page_, log_, page_.statusDocument({StatusKind::Starting})));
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
    // Read before any page can commit and replace it.
    page_.takeLastRun();
    backend_.launch();
}

void AppDelegate::showFirstPage() {
    // After an abnormal end the user finds the page they were on, with its history; after a quit, home.
    if (!page_.openLastRunsPage()) {
        page_.loadHome();
    }
}

}  // namespace halvik
