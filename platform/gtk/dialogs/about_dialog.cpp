#include "platform/gtk/dialogs/about_dialog.h"

#include "platform/gtk/web/drawing_fallback.h"

namespace halvik::platform {

namespace {

GtkWidget* addLabel(GtkWidget* box, bool selectable) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_selectable(GTK_LABEL(label), selectable);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(label), 60);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);
    return label;
}

}  // namespace

AboutDialog::~AboutDialog() {
    response_.reset();
    if (dialog_) {
        gtk_widget_destroy(dialog_.get());
    }
}

void AboutDialog::make() {
    dialog_.reset(GTK_WIDGET(g_object_ref(gtk_dialog_new())));
    GtkWindow* window = GTK_WINDOW(dialog_.get());
    gtk_window_set_transient_for(window, parent_);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_default_size(window, 440, -1);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ON_PARENT);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);
    gtk_container_set_border_width(GTK_CONTAINER(box), 24);
    // Installed with the program; a build tree has no icon in the theme, and then no picture shows.
    if (gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), "com.halvik.CRM")) {
        GtkWidget* icon = gtk_image_new_from_icon_name("com.halvik.CRM", GTK_ICON_SIZE_DIALOG);
        gtk_image_set_pixel_size(GTK_IMAGE(icon), 96);
        gtk_box_pack_start(GTK_BOX(box), icon, FALSE, FALSE, 0);
    }
    name_ = addLabel(box, false);
    version_ = addLabel(box, true);
    details_ = addLabel(box, true);
    drawing_ = addLabel(box, true);
    licence_ = addLabel(box, false);
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(window))), box);
    gtk_widget_show_all(box);
    close_ = gtk_dialog_add_button(GTK_DIALOG(window), "", GTK_RESPONSE_CLOSE);
    gtk_dialog_set_default_response(GTK_DIALOG(window), GTK_RESPONSE_CLOSE);
    // Closing hides it: the next About shows the same window.
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    response_.emplace(window, "response", G_CALLBACK(responded), this);
}

void AboutDialog::show(const AboutProgram& about) {
    if (!dialog_) {
        make();
    }
    gtk_window_set_title(GTK_WINDOW(dialog_.get()), about.title.c_str());
    const GCharPtr name(
        g_markup_printf_escaped("<span size='x-large' weight='bold'>%s</span>", about.name.c_str()));
    gtk_label_set_markup(GTK_LABEL(name_), name.get());
    gtk_label_set_text(GTK_LABEL(version_), about.version.c_str());
    gtk_label_set_text(GTK_LABEL(details_), about.details.c_str());
    // The way pages are drawn can change while the program runs (drawing_fallback.h).
    const GCharPtr drawing(g_markup_printf_escaped("<small>%s</small>", currentDrawingLine().c_str()));
    gtk_label_set_markup(GTK_LABEL(drawing_), drawing.get());
    const GCharPtr licence(g_markup_printf_escaped("<small>%s</small>", about.licence.c_str()));
    gtk_label_set_markup(GTK_LABEL(licence_), licence.get());
    gtk_button_set_label(GTK_BUTTON(close_), about.close.c_str());
    gtk_window_present(GTK_WINDOW(dialog_.get()));
}

std::vector<std::string> AboutDialog::texts() const {
    if (!dialog_) {
        return {};
    }
    std::vector<std::string> texts;
    for (GtkWidget* label : {name_, version_, details_, drawing_, licence_}) {
        texts.emplace_back(gtk_label_get_text(GTK_LABEL(label)));
    }
    texts.emplace_back(gtk_button_get_label(GTK_BUTTON(close_)));
    return texts;
}

void AboutDialog::responded(GtkDialog* dialog, int, gpointer) {
    gtk_widget_hide(GTK_WIDGET(dialog));
}

}  // namespace halvik::platform
