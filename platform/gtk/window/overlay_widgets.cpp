#include "platform/gtk/window/overlay_widgets.h"

namespace halvik::platform {

OverlayLine overlayLine(int longestLine, GtkAlign halign) {
    OverlayLine line{
        GObjectPtr<GtkWidget>(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)))),
        gtk_label_new(nullptr)};
    GtkWidget* box = line.box.get();
    gtk_label_set_ellipsize(GTK_LABEL(line.label), PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(GTK_LABEL(line.label), longestLine);
    gtk_container_add(GTK_CONTAINER(box), line.label);
    gtk_widget_show(line.label);
    gtk_widget_set_halign(box, halign);
    gtk_widget_set_valign(box, GTK_ALIGN_END);
    gtk_widget_set_no_show_all(box, TRUE);
    return line;
}

GObjectPtr<GtkCssProvider> styleWidgets(const char* css, std::initializer_list<GtkWidget*> widgets) {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    gtk_css_provider_load_from_data(provider.get(), css, -1, nullptr);
    for (GtkWidget* widget : widgets) {
        styleWidget(provider.get(), widget);
    }
    return provider;
}

void styleWidget(GtkCssProvider* css, GtkWidget* widget) {
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace halvik::platform
