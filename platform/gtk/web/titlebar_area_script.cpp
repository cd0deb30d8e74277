#include "platform/gtk/web/titlebar_area_script.h"

#include "platform/titlebar_area.h"

namespace halvik::platform {

TitlebarAreaScript::TitlebarAreaScript(WebKitWebView* view)
    : view_(view),
      manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      // CSS pixels grow with the page zoom: the same band is fewer of them.
      zoom_(view, "notify::zoom-level", G_CALLBACK(&TitlebarAreaScript::zoomChanged), this) {}

TitlebarAreaScript::~TitlebarAreaScript() {
    if (script_) {
        webkit_user_content_manager_remove_script(manager_.get(), script_.get());
    }
}

void TitlebarAreaScript::setBand(const Rect& band) {
    band_ = band;
    apply();
}

void TitlebarAreaScript::setOverlaid(bool overlaid) {
    overlaid_ = overlaid;
    apply();
}

void TitlebarAreaScript::apply() {
    if (overlaid_ && !band_) {
        return;
    }
    std::string source = overlaid_ ? titlebarAreaScript(*band_, webkit_web_view_get_zoom_level(view_))
                                   : noTitlebarAreaScript();
    if (source == applied_) {
        return;
    }
    if (script_) {
        webkit_user_content_manager_remove_script(manager_.get(), script_.get());
    }
    script_.reset(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager_.get(), script_.get());
    // The page shown already ran the old script; no answer is needed.
    webkit_web_view_evaluate_javascript(view_, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    applied_ = std::move(source);
}

void TitlebarAreaScript::zoomChanged(GObject*, GParamSpec*, gpointer self) {
    runGuarded("page zoom", [&] { static_cast<TitlebarAreaScript*>(self)->apply(); });
}

}  // namespace halvik::platform
