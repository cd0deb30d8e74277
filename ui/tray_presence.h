// TrayPresence: what shows that the CRM runs while its window is hidden. From the launch to the quit, an
// item in the desktop's tray with the menu it is given (where the desktop has a tray); and the first time
// in a run that the user closes the window while the backend runs, one desktop notification that the CRM
// keeps running and how to bring the window back, in the language of that moment. Owned by the hub; main
// thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/config.h"
#include "platform/desktop.h"

namespace halvik {

class TrayPresence {
  public:
    TrayPresence(const Config& config, platform::Desktop& desktop);
    TrayPresence(const TrayPresence&) = delete;
    TrayPresence& operator=(const TrayPresence&) = delete;

    // Puts the item in the tray with `menu` (its first item is also the tray's middle click) for as long
    // as this object lives. `iconThemePath`: the program's own icon folder ("<prefix>/share/icons").
    void showItem(std::vector<platform::MenuItem> menu, const std::string& iconThemePath);
    // The user closed the window; `backendRuns`: the backend the shell started is running.
    void windowClosed(bool backendRuns);

  private:
    const Config& config_;
    platform::Desktop& desktop_;
    std::unique_ptr<platform::StatusItem> item_;
    bool told_ = false;
};

}  // namespace halvik
