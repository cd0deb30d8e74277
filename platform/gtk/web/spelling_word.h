// SpellingWord: makes WebKit's Learn Spelling and Ignore Spelling usable. Both act on the selection, and
// on GTK a right click (or the Menu key) in a text field leaves only a caret, so WebKit greys them out.
// A script of the shell's own, in a world of its own in every frame, selects the word at the caret as the
// page's menu opens in a text field. The caret goes back where it was when the menu turns out to hold no
// spelling items (the word is spelt right: keepCaret, which reaches the main frame and, through it, every
// frame of the same origin), and when the page cancels the menu to show its own (WebKit then shows none
// and says nothing: the script sees it). What is learnt goes to enchant's personal word list
// ($XDG_CONFIG_HOME/enchant/LANG.dic) and stays; what is ignored lasts for the run. Main thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace halvik::platform {

// Adds the script to `view`'s content manager, which its related views share. Once per main view.
void selectWordsForSpelling(WebKitWebView* view);

// The menu that opened holds no spelling items: the word selected for it goes back to a caret.
void keepCaret(WebKitWebView* view);

}  // namespace halvik::platform
