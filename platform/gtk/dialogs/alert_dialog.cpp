#include "platform/gtk/dialogs/alert_dialog.h"

namespace halvik::platform {

int runAlertDialog(GtkWindow* parent, const Alert& alert) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                               GTK_BUTTONS_NONE, "%s", alert.message.c_str());
    if (!alert.details.empty()) {
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.details.c_str());
    }
    // Named like the window, for the task bar and window lists (the dialog itself shows no title).
    gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
    // A window manager keeps the transient dialog of a hidden or minimised window off the screen with it.
    const bool parentOnScreen =
        gtk_widget_get_mapped(GTK_WIDGET(parent)) &&
        (gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(parent))) & GDK_WINDOW_STATE_ICONIFIED) == 0;
    if (parentOnScreen) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    } else {
        gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    }
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), alert.buttons[i].c_str(), static_cast<int>(i));
    }
    if (!alert.buttons.empty()) {
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Escape and the close button give GTK_RESPONSE_DELETE_EVENT; every GTK response is negative.
    return response >= 0 ? response : -1;
}

}  // namespace halvik::platform
