#include "platform/gtk/window/window_notice.h"

namespace halvik::platform {

namespace {

constexpr const char* kStyle =
    "box { background-color: rgba(32, 36, 44, 0.92); border-radius: 6px; padding: 10px 18px; }"
    "label { color: #ffffff; }";
constexpr int kBottomMargin = 28;
constexpr int kLongestLine = 90;  // characters, before the middle of the text gives way to "…"

}  // namespace

WindowNotice::WindowNotice()
    : box_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)))) {
    GtkWidget* box = box_.get();
    label_ = gtk_label_new(nullptr);
    gtk_label_set_ellipsize(GTK_LABEL(label_), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(label_), kLongestLine);
    gtk_container_add(GTK_CONTAINER(box), label_);
    gtk_widget_show(label_);
    gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(box, GTK_ALIGN_END);
    gtk_widget_set_margin_bottom(box, kBottomMargin);
    gtk_widget_set_no_show_all(box, TRUE);

    const GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(), kStyle, -1, nullptr);
    for (GtkWidget* styled : {box, label_}) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(styled), GTK_STYLE_PROVIDER(css.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
}

void WindowNotice::show(const std::string& text) {
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    gtk_widget_show(box_.get());
    hide_.reset(g_timeout_add_seconds(kShownSeconds, &WindowNotice::timedOut, this));
}

gboolean WindowNotice::timedOut(gpointer self) {
    auto* notice = static_cast<WindowNotice*>(self);
    notice->hide_.forget();
    gtk_widget_hide(notice->box_.get());
    return G_SOURCE_REMOVE;
}

}  // namespace halvik::platform
