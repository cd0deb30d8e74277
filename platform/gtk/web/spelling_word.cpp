#include "platform/gtk/web/spelling_word.h"

#include "platform/glib_ptr.h"

namespace halvik::platform {
namespace {

constexpr const char* kWorld = "halvik-spelling";

// The caret's word: letters, marks and apostrophes inside it (O'Neil), as the spell checker reads words.
// A selection the user made stays as it is.
constexpr const char* kScript = R"JS((() => {
  const wordPart = /[\p{L}\p{M}'\u2019]/u;
  const textTypes = new Set(['text', 'search']);  // the spell-checked types with a selection of their own
  const around = (text, at) => {
    let start = at, end = at;
    while (start > 0 && wordPart.test(text[start - 1])) --start;
    while (end < text.length && wordPart.test(text[end])) ++end;
    while (start < end && /['\u2019]/.test(text[start])) ++start;
    while (end > start && /['\u2019]/.test(text[end - 1])) --end;
    return [start, end];
  };
  let restore = null;
  window.restoreCaret = () => { if (restore) restore(); restore = null; };
  addEventListener('contextmenu', (event) => {
    restore = null;
    const field = event.target;
    if (field instanceof HTMLTextAreaElement ||
        (field instanceof HTMLInputElement && textTypes.has(field.type))) {
      const at = field.selectionStart;
      if (!field.spellcheck || at !== field.selectionEnd) return;
      const [start, end] = around(field.value, at);
      if (start === end) return;
      field.setSelectionRange(start, end);
      restore = () => field.setSelectionRange(at, at);
      return;
    }
    const selection = getSelection();
    if (!(field instanceof HTMLElement) || !field.isContentEditable || !field.spellcheck ||
        !selection.isCollapsed || selection.rangeCount === 0) return;
    const node = selection.anchorNode, at = selection.anchorOffset;
    if (node.nodeType !== Node.TEXT_NODE) return;
    const [start, end] = around(node.data, at);
    if (start === end) return;
    selection.setBaseAndExtent(node, start, node, end);
    restore = () => selection.setBaseAndExtent(node, at, node, at);
  }, true);
})();)JS";

}  // namespace

void selectWordsForSpelling(WebKitWebView* view) {
    // Document start, so that the listener comes before any of the page's own.
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
    webkit_user_script_unref(script);
}

void keepCaret(WebKitWebView* view) {
    webkit_web_view_evaluate_javascript(view, "restoreCaret()", -1, kWorld, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace halvik::platform
