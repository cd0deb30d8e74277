// LinkTarget: the address of the link under the pointer, in a small label over the bottom left corner of
// the page, as browsers show it; it takes no clicks. Owned by CRMWindow, which lays its widget over the web
// view; main thread only.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "platform/glib_ptr.h"

namespace halvik::platform {

class LinkTarget {
  public:
    LinkTarget();
    LinkTarget(const LinkTarget&) = delete;
    LinkTarget& operator=(const LinkTarget&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    // Shows `text`, or takes the label away for none.
    void show(const std::optional<std::string>& text);
    bool shown() const { return gtk_widget_get_visible(box_.get()); }
    std::string text() const { return gtk_label_get_text(GTK_LABEL(label_)); }

  private:
    GObjectPtr<GtkWidget> box_;
    GtkWidget* label_ = nullptr;  // a child of box_
    GObjectPtr<GtkCssProvider> css_;
};

}  // namespace halvik::platform
