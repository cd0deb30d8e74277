#include "platform/gtk/web/pasted_images.h"

#include <utility>

#include "platform/glib_ptr.h"
#include "platform/gtk/web/clipboard_image.h"

namespace halvik::platform {
namespace {

constexpr const char* kWorld = "halvik-paste";
constexpr const char* kHandler = "pastedImage";

// At document start, so that its listener comes before any of the page's own. The paste WebKit reports is
// trusted; the one dispatched again is the page's only paste (not trusted, as no script's event is).
constexpr const char* kScript = R"JS((() => {
  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };
  // A browser's paste: the image as a file (and the text offered beside it), then, unless the page cancels
  // it, what WebKit would have pasted: the image in an editable element, the text in a text field.
  const pasteAgain = (target, offered) => {
    const data = new DataTransfer();
    const {png = null, text = null} = offered || {};
    if (text !== null) data.setData('text/plain', text);
    if (png) data.items.add(new File([fromBase64(png)], 'image.png', {type: 'image/png'}));
    const paste = new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true,
                                               composed: true});
    if (!target.dispatchEvent(paste) || !png) return;
    const document = target.ownerDocument;
    if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) {
      if (text) document.execCommand('insertText', false, text);
    } else if (target.isContentEditable) {
      document.execCommand('insertImage', false, 'data:image/png;base64,' + png);
    }
  };
  addEventListener('paste', (event) => {
    const offered = event.clipboardData;
    if (!event.isTrusted || !offered || offered.types.length > 0) return;
    event.preventDefault();  // no blob: image of WebKit's own
    event.stopImmediatePropagation();
    const origin = event.composedPath()[0];
    const target = origin instanceof Element ? origin : origin.parentElement;
    if (!target) return;
    webkit.messageHandlers.pastedImage.postMessage(null).then(
        (offered) => pasteAgain(target, offered), () => pasteAgain(target, null));
  }, true);
})();)JS";

// {png: BASE64, text: TEXT or null}, or null without an image.
void answer(WebKitScriptMessageReply* reply, const ClipboardImage& read) {
    GObjectPtr<JSCContext> context(jsc_context_new());
    GObjectPtr<JSCValue> value;
    if (!read.png) {
        value.reset(jsc_value_new_null(context.get()));
    } else {
        gsize size = 0;
        const auto* data = static_cast<const guchar*>(g_bytes_get_data(read.png.get(), &size));
        const GCharPtr base64(g_base64_encode(data, size));
        value.reset(jsc_value_new_object(context.get(), nullptr, nullptr));
        GObjectPtr<JSCValue> png(jsc_value_new_string(context.get(), base64.get()));
        GObjectPtr<JSCValue> text(read.text ? jsc_value_new_string(context.get(), read.text->c_str())
                                            : jsc_value_new_null(context.get()));
        jsc_value_object_set_property(value.get(), "png", png.get());
        jsc_value_object_set_property(value.get(), "text", text.get());
    }
    webkit_script_message_reply_return_value(reply, value.get());
}

std::string largeImageLine(std::size_t size) {
    return "pasted image left out: " + std::to_string(size >> 20) + " MB, more than a paste carries (" +
           std::to_string(PastedImages::kLargestImage >> 20) + " MB)";
}

}  // namespace

PastedImages::PastedImages(WebKitWebView* view, std::function<void(const std::string&)> notice)
    : view_(view), notice_(std::move(notice)) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandler, kWorld)) {
        return;
    }
    asked_.emplace(manager, (std::string("script-message-with-reply-received::") + kHandler).c_str(),
                   G_CALLBACK(&PastedImages::asked), this);
    script_.reset(webkit_user_script_new_for_world(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
                                                   nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script_.get());
}

PastedImages::~PastedImages() {
    if (!asked_) {
        return;
    }
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view_);
    webkit_user_content_manager_remove_script(manager, script_.get());
    asked_.reset();
    webkit_user_content_manager_unregister_script_message_handler_in_world(manager, kHandler, kWorld);
}

gboolean PastedImages::asked(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply* reply,
                             gpointer self) {
    runGuarded("pasted image", [&] { static_cast<PastedImages*>(self)->readFor(reply); });
    return TRUE;  // answered, now or once the clipboard has been read
}

void PastedImages::readFor(WebKitScriptMessageReply* reply) {
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   &webkit_script_message_reply_unref);
    readClipboardImage(gtk_widget_get_display(GTK_WIDGET(view_)),
                       [held, alive = std::weak_ptr<const bool>(alive_), this](ClipboardImage read) {
                           if (read.png && g_bytes_get_size(read.png.get()) > kLargestImage) {
                               if (alive.lock()) {
                                   notice_(largeImageLine(g_bytes_get_size(read.png.get())));
                               }
                               read = {};
                           }
                           answer(held.get(), read);
                       });
}

}  // namespace halvik::platform
