#include "platform/gtk/web/held_file_inputs.h"

#include "platform/gtk/web/user_script.h"

namespace halvik::platform {
namespace {

// In the page's world, since only there can its own calls be seen. Everything it uses is taken before
// the page's scripts run, so that a page changing the built-ins neither breaks nor sees it. The two
// methods it replaces keep their names and lengths and read as native code; a page could still tell from
// an error's stack inside them, or by reading their text from another frame.
constexpr const char* kScript = R"JS((() => {
  const apply = Reflect.apply, define = Object.defineProperty, describe = Object.getOwnPropertyDescriptor;
  const listen = EventTarget.prototype.addEventListener, unlisten = EventTarget.prototype.removeEventListener;
  const typeOf = describe(HTMLInputElement.prototype, 'type').get;
  // The latest inputs opened, oldest replaced first: a chooser WebKit never showed (no user gesture) is
  // never answered, and must not keep its input for the page's whole life.
  const slots = Object.create(null), size = 16;
  let next = 0;
  const hold = (input) => {
    try {
      if (apply(typeOf, input, []) !== 'file') return;
    } catch (e) {
      return;  // not an input: the method itself says so
    }
    for (let i = 0; i < size; ++i) if (slots[i] === input) return;
    const release = () => {
      for (let i = 0; i < size; ++i) if (slots[i] === input) slots[i] = null;
      apply(unlisten, input, ['change', release, true]);
      apply(unlisten, input, ['cancel', release, true]);
    };
    apply(listen, input, ['change', release, true]);
    apply(listen, input, ['cancel', release, true]);
    slots[next] = input;
    next = (next + 1) % size;
  };
  const sources = new WeakMap(), sourceOf = WeakMap.prototype.get, keep = WeakMap.prototype.set;
  const replace = (owner, name, make) => {
    const descriptor = describe(owner, name);
    if (!descriptor || typeof descriptor.value !== 'function') return;
    const original = descriptor.value, replacement = make(original);
    apply(keep, sources, [replacement, original]);
    define(owner, name, {...descriptor, value: replacement});
  };
  replace(Function.prototype, 'toString', (original) => ({toString() {
    return apply(original, apply(sourceOf, sources, [this]) ?? this, []);
  }}).toString);
  // click() is every element's; showPicker() only an input's.
  for (const [owner, name] of [[HTMLElement.prototype, 'click'], [HTMLInputElement.prototype, 'showPicker']]) {
    replace(owner, name, (original) => ({[name]() {
      hold(this);
      return apply(original, this, arguments);
    }})[name]);
  }
})();)JS";

}  // namespace

void holdFileInputsWhileChoosing(WebKitWebView* view) {
    // Document start, before the page's own scripts.
    const UserScriptPtr script(webkit_user_script_new(kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                      nullptr));
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script.get());
}

}  // namespace halvik::platform
