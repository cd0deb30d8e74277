#include "platform/gtk/window/popup_window.h"

#include <algorithm>
#include <utility>

namespace halvik::platform {

namespace {

// Room for the window manager's title bar and borders around the page.
constexpr int kFrameMargin = 48;

std::optional<Rect> workAreaOf(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(window));
    GdkMonitor* monitor = own != nullptr ? gdk_display_get_monitor_at_window(display, own)
                                         : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return Rect{area.x, area.y, area.width, area.height};
}

}  // namespace

Size popupSize(const PopupFeatures& features, std::optional<Rect> workArea) {
    Size size{features.width > 0 ? features.width : GtkPopupWindow::kDefaultSize.width,
              features.height > 0 ? features.height : GtkPopupWindow::kDefaultSize.height};
    if (workArea) {
        size.width = std::clamp(size.width, 1, std::max(1, workArea->width - kFrameMargin));
        size.height = std::clamp(size.height, 1, std::max(1, workArea->height - kFrameMargin));
    }
    return size;
}

GtkPopupWindow::GtkPopupWindow(GObjectPtr<WebKitWebView> view, std::shared_ptr<const PopupHost> host,
                               const PopupFeatures& features, PopupEvents& events, NoticeSink& notices,
                               std::function<void(GtkPopupWindow&)> ended)
    : events_(events),
      ended_(std::move(ended)),
      host_(std::move(host)),
      content_(std::make_unique<GtkWebView>(std::move(view), host_, events_, events_, notices)),
      window_(GTK_WINDOW(g_object_ref(gtk_window_new(GTK_WINDOW_TOPLEVEL)))),
      dialogs_(std::make_unique<FileDialogs>(window_.get())) {
    GtkWindow* window = window_.get();
    gtk_window_set_transient_for(window, host_->parent);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_title(window, "");
    const Size size = popupSize(features, workAreaOf(host_->parent));
    gtk_window_set_default_size(window, size.width, size.height);
    gtk_container_add(GTK_CONTAINER(window), content_->widget());
    gtk_widget_show(content_->widget());
    // The main window's menus: its reserved keys, and the rest when the page gives a key back.
    pageKeys_ = std::make_unique<PageKeys>(window, content_->widget(), host_->reserved, host_->parent);
    connections_.emplace_back(window, "delete-event", G_CALLBACK(&GtkPopupWindow::deleteRequested), this);
    connections_.emplace_back(content_->view(), "close", G_CALLBACK(&GtkPopupWindow::pageClosed), this);
}

GtkPopupWindow::~GtkPopupWindow() {
    connections_.clear();
    pageKeys_.reset();
    dialogs_.reset();
    gtk_widget_destroy(GTK_WIDGET(window_.get()));
}

void GtkPopupWindow::show() {
    events_.popupOpened(*this);
    // A document its opener wrote may have its title already: no change of it would come.
    if (const char* title = webkit_web_view_get_title(content_->view()); title != nullptr && *title != '\0') {
        events_.titleChanged(title);
    }
    gtk_window_present(window_.get());
}

void GtkPopupWindow::setTitle(const std::string& title) {
    gtk_window_set_title(window_.get(), title.c_str());
}

bool GtkPopupWindow::isActive() {
    return !closed_ && gtk_window_is_active(window_.get()) != FALSE;
}

void GtkPopupWindow::close() {
    if (std::exchange(closed_, true)) {
        return;
    }
    gtk_widget_hide(GTK_WIDGET(window_.get()));
    events_.popupClosed();
    events_.shut();
    ended_(*this);
}

void GtkPopupWindow::chooseFiles(const std::string& title, bool multiple,
                                 std::function<void(ChosenFiles)> done) {
    dialogs_->chooseFiles(title, multiple, std::move(done));
}

void GtkPopupWindow::chooseSaveLocation(const std::string& title, const std::string& suggestedName,
                                        const std::string& folder,
                                        std::function<void(std::optional<std::string>)> done) {
    dialogs_->chooseSaveLocation(title, suggestedName, folder, std::move(done));
}

gboolean GtkPopupWindow::deleteRequested(GtkWidget*, GdkEvent*, gpointer self) {
    runGuarded("pop-up window closed", [&] { static_cast<GtkPopupWindow*>(self)->close(); });
    return TRUE;  // destroyed by its owner, outside this signal
}

void GtkPopupWindow::pageClosed(WebKitWebView*, gpointer self) {
    runGuarded("pop-up page closed", [&] { static_cast<GtkPopupWindow*>(self)->close(); });
}

}  // namespace halvik::platform
