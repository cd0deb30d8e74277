// TrayItem: the program's StatusNotifierItem through libayatana-appindicator, with a GtkMenu the library
// hands to the tray over D-Bus. Where no tray watches the session bus (no org.kde.StatusNotifierWatcher),
// the item waits quietly for one: the library's own stand-in (an old-style GtkStatusIcon) is switched off.
// Main thread only.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class TrayItem final : public StatusItem {
  public:
    explicit TrayItem(const StatusItemSettings& settings);
    TrayItem(const TrayItem&) = delete;
    TrayItem& operator=(const TrayItem&) = delete;
    ~TrayItem() override;

    bool inTray() override;

  private:
    static void chosen(GtkMenuItem* item, gpointer self);

    GObjectPtr<GtkWidget> menu_;
    GObjectPtr<GObject> indicator_;
    std::vector<std::function<void()>> actions_;  // in the menu's order
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
