#include "app/app_delegate.h"

#include <utility>

namespace halvik {

void AppDelegate::applicationStarting() {
    buildWindow();
}

void AppDelegate::applicationWillFinishLaunching() {
    openWindow();
}

void AppDelegate::buildWindow() {
    if (window_.window() != nullptr) {
        return;
    }
    // Read before any page can commit and replace it.
    page_.takeLastRun();
    // This user's server already answering, and no page of the last run to bring back: the first load is
    // the home page itself, which the page's process then draws first (no starting page before it).
    homeFirst_ = !page_.hasLastRun() && backend_.answersAlready();
    // Titled in the language of this moment; a later change shows at the next start.
    // The first page from the view's first moment: the page's process starts while the window is built.
    const Status starting{StatusKind::Starting};
    // The home page first needs no look of its own at the port's holder: answersAlready() has just made it.
    page_.attach(window_.build(buildMenuBar(), page_, page_, log_,
                               homeFirst_ ? std::string() : page_.statusDocument(starting),
                               page_.statusWords(starting), homeFirst_ ? config_.home : std::string()));
}

void AppDelegate::openWindow() {
    buildWindow();
    if (!std::exchange(windowOpened_, true)) {
        window_.open();
    }
}

void AppDelegate::applicationDidFinishLaunching() {
    openWindow();
    // The program's icon lies beside its resources: "<prefix>/share/icons".
    tray_.showItem(buildStatusItemMenu(), installation_.resourceDir
                                              ? (installation_.resourceDir->parent_path() / "icons").string()
                                              : "");
    // Before any child can exist. A quit that needs no question: the same steps as a confirmed one.
    shutdown_.watchSigterm([this] {
        applicationWillTerminate();
        platform_.application.exit(0);
    });
    if (!homeFirst_) {
        page_.showStatus({StatusKind::Starting});
    }
    backend_.launch();
}

void AppDelegate::showFirstPage() {
    // After an abnormal end the user finds the page they were on, with its history; after a quit, home.
    if (!page_.openLastRunsPage()) {
        page_.loadHome();
    }
}

}  // namespace halvik
