#include "platform/gtk/web/web_context_menu.h"

#include <utility>
#include <vector>

#include "platform/gtk/web/spelling_word.h"

namespace halvik::platform {

PageMenuAction pageMenuAction(WebKitContextMenuAction action) {
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
            return PageMenuAction::OpenLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            return PageMenuAction::OpenLinkInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            return PageMenuAction::DownloadLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
            return PageMenuAction::OpenMedia;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            return PageMenuAction::DownloadMedia;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            return PageMenuAction::OpenFrame;
        default:
            return PageMenuAction::Other;
    }
}

std::optional<std::string> pageMenuAddress(WebKitContextMenuAction action, WebKitHitTestResult* hit) {
    const char* uri = nullptr;
    switch (pageMenuAction(action)) {
        case PageMenuAction::OpenLink:
        case PageMenuAction::OpenLinkInNewWindow:
        case PageMenuAction::DownloadLink:
            uri = webkit_hit_test_result_get_link_uri(hit);
            break;
        case PageMenuAction::OpenMedia:
        case PageMenuAction::DownloadMedia:
            uri = action == WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW ||
                          action == WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK
                      ? webkit_hit_test_result_get_image_uri(hit)
                      : webkit_hit_test_result_get_media_uri(hit);
            break;
        case PageMenuAction::OpenFrame:
        case PageMenuAction::Other:
            break;
    }
    if (uri == nullptr || *uri == '\0') {
        return std::nullopt;
    }
    return std::string(uri);
}

WebContextMenu::WebContextMenu(WebKitWebView* view, Decide decide, HandOut handOut)
    : decide_(std::move(decide)),
      handOut_(std::move(handOut)),
      handOutAction_(g_simple_action_new("halvik-hand-out", G_VARIANT_TYPE_STRING)) {
    activated_.emplace(handOutAction_.get(), "activate", G_CALLBACK(&WebContextMenu::chosen), this);
    opening_.emplace(view, "context-menu", G_CALLBACK(&WebContextMenu::opening), this);
}

gboolean WebContextMenu::opening(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                                 WebKitHitTestResult* hit, gpointer self) {
    runGuarded("context menu", [&] {
        static_cast<WebContextMenu*>(self)->apply(menu, hit);
        if (!offersSpelling(menu)) {
            keepCaret(view);
        }
    });
    return FALSE;  // WebKit shows the menu as it now stands
}

void WebContextMenu::apply(WebKitContextMenu* menu, WebKitHitTestResult* hit) {
    std::vector<WebKitContextMenuItem*> items;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        items.push_back(WEBKIT_CONTEXT_MENU_ITEM(item->data));
    }
    guint position = 0;
    for (WebKitContextMenuItem* item : items) {
        const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
        const PageMenuAction kind = pageMenuAction(action);
        const PageMenuAnswer answer =
            kind == PageMenuAction::Other ? PageMenuAnswer{} : decide_(kind, pageMenuAddress(action, hit));
        if (answer.choice == PageMenuChoice::Keep) {
            ++position;
            continue;
        }
        const std::optional<std::string> address = pageMenuAddress(action, hit);
        if (answer.choice == PageMenuChoice::HandOut && address) {
            webkit_context_menu_insert(menu,
                                       webkit_context_menu_item_new_from_gaction(
                                           G_ACTION(handOutAction_.get()), answer.label.c_str(),
                                           g_variant_new_string(address->c_str())),
                                       static_cast<gint>(position++));
        }
        webkit_context_menu_remove(menu, item);  // the menu held the item's only reference
    }
    // Separators that now stand at an end or next to another.
    bool previousSeparator = true;
    GList* item = webkit_context_menu_get_items(menu);
    while (item != nullptr) {
        auto* current = WEBKIT_CONTEXT_MENU_ITEM(item->data);
        item = item->next;
        const bool separator = webkit_context_menu_item_is_separator(current);
        if (separator && (previousSeparator || item == nullptr)) {
            webkit_context_menu_remove(menu, current);
            continue;
        }
        previousSeparator = separator;
    }
}

bool offersSpelling(WebKitContextMenu* menu) {
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
        const WebKitContextMenuAction action =
            webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data));
        if (action == WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING ||
            action == WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING) {
            return true;
        }
    }
    return false;
}

void WebContextMenu::chosen(GSimpleAction*, GVariant* address, gpointer self) {
    if (address == nullptr || !g_variant_is_of_type(address, G_VARIANT_TYPE_STRING)) {
        return;
    }
    const std::string url = g_variant_get_string(address, nullptr);
    runGuarded("context menu hand-out", [&] { static_cast<WebContextMenu*>(self)->handOut_(url); });
}

}  // namespace halvik::platform
