// FindBar: the find bar over the top right of the main window's page, on WebKit's find controller: the
// page is searched as the user types (case-insensitive, round from the end to the start), every match
// highlighted, and the count shown beside the field ("3 of 12", in the words given with open()). Return
// and F3 go to the next match, with Shift to the previous; Escape or its close button ends the search,
// clears the highlight and gives the page the focus back, with the selection its focused field had before
// the find (WebKit selects each match it finds). While its field has the focus, keys reach the field
// before the menus' accelerators, so that editing keys (Ctrl+A, Ctrl+V, ...) edit the field, not the page.
// Its field and buttons are named for screen readers in the words given with open(). Owned by CRMWindow,
// which lays its widget over the web view; main thread only.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/find_position.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class FindBar {
  public:
    // At most this many matches are counted.
    static constexpr unsigned kMostMatches = 1000;

    // `window` and `view` must outlive this object.
    FindBar(GtkWindow* window, WebKitWebView* view);
    FindBar(const FindBar&) = delete;
    FindBar& operator=(const FindBar&) = delete;

    GtkWidget* widget() const { return box_.get(); }
    // Shows the bar (again) with the focus in its field and the field's text selected.
    void open(const FindBarTexts& texts);
    void close();
    bool isOpen() const { return gtk_widget_get_visible(box_.get()); }

    // For tests: the field, and the count as shown.
    GtkWidget* field() const { return entry_; }
    std::string countText() const { return gtk_label_get_text(GTK_LABEL(count_)); }

  private:
    static void textChanged(GtkSearchEntry*, gpointer self);
    static void matchesCounted(WebKitFindController*, guint matches, gpointer self);
    static gboolean keyPressed(GtkWidget*, GdkEventKey* event, gpointer self);
    static void nextPressed(GtkButton*, gpointer self);
    static void previousPressed(GtkButton*, gpointer self);
    static void closePressed(GtkButton*, gpointer self);
    bool route(const GdkEventKey& event);
    void step(bool forward);
    void showCount();
    void nameForScreenReaders();

    GtkWindow* window_;
    WebKitWebView* view_;
    WebKitFindController* finder_;  // the view's
    GObjectPtr<GtkWidget> box_;
    GtkWidget* entry_ = nullptr;  // children of box_
    GtkWidget* count_ = nullptr;
    GtkWidget* previous_ = nullptr;
    GtkWidget* next_ = nullptr;
    GtkWidget* close_ = nullptr;
    FindBarTexts texts_;
    FindPosition position_;
    std::string searched_;        // the text in the field, searched for
    unsigned countsAwaited_ = 0;  // counts asked of the engine and not yet answered
    bool counted_ = false;        // the count for searched_ has come
    std::vector<SignalConnection> connections_;
};

}  // namespace halvik::platform
