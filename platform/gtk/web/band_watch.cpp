#include "platform/gtk/web/band_watch.h"

#include <cstring>
#include <utility>

#include "platform/gtk/web/web_navigation_action.h"
#include "platform/titlebar_area.h"

namespace halvik::platform {
namespace {

constexpr const char* kWorld = "halvik-band";
constexpr const char* kHandler = "bandWatch";

// The watch, once a top-level document, in the shell's world; bandWatchCall() gives it the strip's area.
constexpr const char* kScript = R"JS((() => {
  if (window.opener || window.top !== window || globalThis.halvikBand) return;
  const tags = new Set(['button', 'input', 'select', 'textarea', 'label', 'summary', 'iframe', 'embed', 'object']);
  const roles = new Set(['button', 'link', 'tab', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'searchbox',
                         'textbox', 'combobox', 'checkbox', 'radio', 'switch', 'option', 'slider', 'spinbutton',
                         'treeitem']);
  let area = null, posted = null, timer = 0;
  const control = (e) => {
    const tag = e.localName;
    if (tags.has(tag) || (tag === 'a' && e.hasAttribute('href'))) return true;
    if ((tag === 'video' || tag === 'audio') && e.controls) return true;
    const role = e.getAttribute('role');
    if (role && role.split(/\s+/).some((r) => roles.has(r))) return true;
    if (e.hasAttribute('onclick') || e.isContentEditable || (e.hasAttribute('tabindex') && e.tabIndex >= 0)) {
      return true;
    }
    return getComputedStyle(e).cursor === 'pointer';
  };
  const up = (e) => e.parentElement || (e.parentNode instanceof ShadowRoot ? e.parentNode.host : null);
  // Whether a click on `hit` reaches a control: it or an ancestor below the body is one. `known` holds the
  // answer for each element seen in this look.
  const takes = (hit, known) => {
    const path = [];
    let found = false;
    for (let e = hit; e && e !== document.body && e !== document.documentElement; e = up(e)) {
      if (known.has(e)) { found = known.get(e); break; }
      path.push(e);
      if (control(e)) { found = true; break; }
    }
    for (const e of path) known.set(e, found);
    return found;
  };
  const hitAt = (x, y) => {
    let e = document.elementFromPoint(x, y);
    while (e && e.shadowRoot) {
      const inner = e.shadowRoot.elementFromPoint(x, y);
      if (!inner || inner === e) break;
      e = inner;
    }
    return e;
  };
  const look = () => {
    if (!area || !document.body || scrollY !== 0) return 'unknown';
    const [x, y, w, h] = area, known = new Map();
    for (let py = y + 3; py < y + h; py += 7) {
      for (let px = x + 2; px < x + w; px += 8) {
        const hit = hitAt(px, py);
        if (hit && takes(hit, known)) return 'taken';
      }
    }
    return 'free';
  };
  const report = () => {
    timer = 0;
    const now = look();
    if (now !== 'unknown' && now !== posted) {
      posted = now;
      webkit.messageHandlers.bandWatch.postMessage(now);
    }
  };
  const soon = () => { if (!timer) timer = setTimeout(report, 250); };
  new MutationObserver(soon).observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  addEventListener('DOMContentLoaded', soon);
  addEventListener('load', soon);
  addEventListener('resize', soon);
  addEventListener('scroll', () => { if (scrollY === 0) soon(); }, {passive: true});
  document.fonts.ready.then(soon);
  globalThis.halvikBand = {
    watch(...strip) {
      area = strip;
      const now = look();
      if (now !== 'unknown') posted = now;
      return now;
    },
  };
})();
)JS";

}  // namespace

BandWatch::BandWatch(WebKitWebView* view, std::function<void(BandVerdict)> verdict,
                     std::function<void()> newDocument)
    : view_(view),
      verdict_(std::move(verdict)),
      newDocument_(std::move(newDocument)),
      manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      pending_(g_cancellable_new()),
      // The strip's area is fewer CSS pixels at a larger zoom.
      zoom_(view, "notify::zoom-level", G_CALLBACK(&BandWatch::zoomChanged), this),
      loads_(view, "load-changed", G_CALLBACK(&BandWatch::loadChanged), this) {
    messages_.emplace(manager_.get(), (std::string("script-message-received::") + kHandler).c_str(),
                      G_CALLBACK(&BandWatch::messageReceived), this);
    if (!webkit_user_content_manager_register_script_message_handler_in_world(manager_.get(), kHandler,
                                                                              kWorld)) {
        messages_.reset();
    }
}

BandWatch::~BandWatch() {
    g_cancellable_cancel(pending_.get());
    if (script_) {
        webkit_user_content_manager_remove_script(manager_.get(), script_.get());
    }
    if (messages_) {
        messages_.reset();
        webkit_user_content_manager_unregister_script_message_handler_in_world(manager_.get(), kHandler,
                                                                               kWorld);
    }
}

void BandWatch::watch(const Rect& strip) {
    strip_ = strip;
    apply();
}

void BandWatch::apply() {
    if (!strip_ || !messages_) {
        return;
    }
    std::string call = bandWatchCall(*strip_, webkit_web_view_get_zoom_level(view_));
    if (call == applied_) {
        return;
    }
    if (script_) {
        webkit_user_content_manager_remove_script(manager_.get(), script_.get());
    }
    const std::string source = std::string(kScript) + call + ";";
    script_.reset(webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
                                                   nullptr, nullptr));
    webkit_user_content_manager_add_script(manager_.get(), script_.get());
    webkit_web_view_evaluate_javascript(view_, call.c_str(), -1, kWorld, nullptr, pending_.get(),
                                        &BandWatch::answered, this);
    applied_ = std::move(call);
}

void BandWatch::report(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_string(value)) {
        return;
    }
    const GCharPtr text(jsc_value_to_string(value));
    if (std::strcmp(text.get(), "taken") == 0) {
        verdict_(BandVerdict::Taken);
    } else if (std::strcmp(text.get(), "free") == 0) {
        verdict_(BandVerdict::Free);
    }
}

void BandWatch::messageReceived(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
    runGuarded("band verdict", [&] {
        static_cast<BandWatch*>(self)->report(webkit_javascript_result_get_js_value(message));
    });
}

void BandWatch::answered(GObject* view, GAsyncResult* result, gpointer self) {
    const ScriptResult read = scriptResult(view, result);
    if (read.cancelled) {
        return;  // the watch has gone
    }
    runGuarded("band look", [&] { static_cast<BandWatch*>(self)->report(read.value.get()); });
}

void BandWatch::zoomChanged(GObject*, GParamSpec*, gpointer self) {
    runGuarded("band zoom", [&] { static_cast<BandWatch*>(self)->apply(); });
}

void BandWatch::loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        runGuarded("band document", [&] { static_cast<BandWatch*>(self)->newDocument_(); });
    }
}

}  // namespace halvik::platform
