// GtkDesktop: the desktop side of the platform on GTK 3 and WebKitGTK 4.1.
#pragma once

#include <gtk/gtk.h>

#include "platform/desktop.h"

namespace halvik::platform {

class GtkDesktop final : public Desktop {
  public:
    explicit GtkDesktop(GtkApplication* application) : application_(application) {}

  private:
    GtkApplication* application_;  // not owned: the entry point keeps it for the whole run
};

}  // namespace halvik::platform
