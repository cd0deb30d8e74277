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
  // This frame's word and every same-origin frame's below it: the shell can only reach the main frame.
  window.restoreCaret = () => {
    if (restore) restore();
    restore = null;
    for (let i = 0; i < frames.length; ++i) {
      try { frames[i].restoreCaret(); } catch (e) {}  // another origin's frame, or one not yet scripted
    }
  };
  // Each restore puts the caret back only while the word is still selected as it was left.
  const select = (field) => {
    if (field instanceof HTMLTextAreaElement ||
        (field instanceof HTMLInputElement && textTypes.has(field.type))) {
      const at = field.selectionStart;
      if (!field.spellcheck || at !== field.selectionEnd) return null;
      const [start, end] = around(field.value, at);
      if (start === end) return null;
      field.setSelectionRange(start, end);
      return () => {
        if (field.selectionStart === start && field.selectionEnd === end) field.setSelectionRange(at, at);
      };
    }
    const selection = getSelection();
    if (!(field instanceof HTMLElement) || !field.isContentEditable || !field.spellcheck ||
        !selection.isCollapsed || selection.rangeCount === 0) return null;
    const node = selection.anchorNode, at = selection.anchorOffset;
    if (node.nodeType !== Node.TEXT_NODE) return null;
    const [start, end] = around(node.data, at);
    if (start === end) return null;
    selection.setBaseAndExtent(node, start, node, end);
    return () => {
      if (selection.anchorNode === node && selection.anchorOffset === start && selection.focusNode === node &&
          selection.focusOffset === end) selection.setBaseAndExtent(node, at, node, at);
    };
  };
  addEventListener('contextmenu', (event) => {
    restore = select(event.target);
    // A page that cancels the event shows a menu of its own and WebKit none: no word is wanted then.
    // Known once the event has been through the page's handlers.
    if (restore) setTimeout(() => { if (event.defaultPrevented) window.restoreCaret(); });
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
