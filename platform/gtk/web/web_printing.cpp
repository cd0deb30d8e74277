#include "platform/gtk/web/web_printing.h"

namespace halvik::platform {

WebPrinting::WebPrinting(WebKitWebView* view)
    : view_(view), connection_(view, "print", G_CALLBACK(&WebPrinting::printRequested), this) {}

void WebPrinting::Choices::offerTo(WebKitPrintOperation* operation) const {
    if (settings) {
        webkit_print_operation_set_print_settings(operation, settings.get());
    }
    if (pageSetup) {
        webkit_print_operation_set_page_setup(operation, pageSetup.get());
    }
}

void WebPrinting::Choices::takeFrom(WebKitPrintOperation* operation) {
    // Copies: the operation's own go with it.
    if (GtkPrintSettings* chosen = webkit_print_operation_get_print_settings(operation)) {
        settings.reset(gtk_print_settings_copy(chosen));
    }
    if (GtkPageSetup* chosen = webkit_print_operation_get_page_setup(operation)) {
        pageSetup.reset(gtk_page_setup_copy(chosen));
    }
}

void WebPrinting::print() {
    const GObjectPtr<WebKitPrintOperation> operation(webkit_print_operation_new(view_));
    choices_->offerTo(operation.get());
    // As WebKit does for window.print(): a hidden window is no parent, its dialog would be hidden with it.
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view_));
    GtkWindow* parent =
        gtk_widget_is_toplevel(toplevel) && gtk_widget_get_mapped(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    if (webkit_print_operation_run_dialog(operation.get(), parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
        // The printing itself holds the operation until it has finished.
        choices_->takeFrom(operation.get());
    }
}

gboolean WebPrinting::printRequested(WebKitWebView*, WebKitPrintOperation* operation, gpointer self) {
    runGuarded("print request", [&] {
        const auto& choices = static_cast<WebPrinting*>(self)->choices_;
        choices->offerTo(operation);
        // "finished" comes only for a print that went ahead, once it has. The handler's copy of the choices
        // is GLib's to free, with the connection.
        g_signal_connect_data(
            operation, "finished", G_CALLBACK(&WebPrinting::printFinished),
            new std::shared_ptr<Choices>(choices),
            [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Choices>*>(data); },
            GConnectFlags(0));
    });
    return FALSE;  // WebKit's own dialog, for the frame that asked
}

void WebPrinting::printFinished(WebKitPrintOperation* operation, gpointer choices) {
    runGuarded("print finished",
               [&] { (*static_cast<std::shared_ptr<Choices>*>(choices))->takeFrom(operation); });
}

}  // namespace halvik::platform
