#include "platform/gtk/window/find_bar.h"

#include <string>
#include <utility>

#include "platform/gtk/window/overlay_widgets.h"

namespace halvik::platform {
namespace {

constexpr const char* kStyle =
    ".halvik-find { background-color: #ffffff; border: 1px solid #c8ccd2; border-radius: 6px; padding: 4px; "
    "box-shadow: 0 2px 6px rgba(0, 0, 0, 0.18); }"
    ".halvik-find label { color: #4a4f57; margin: 0 6px; }";
constexpr int kGap = 6;          // between the top strip and the bar, and from the right edge
constexpr int kCountWidth = 11;  // characters: "999 из 1000" fits without the bar changing width
constexpr guint kOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

// WebKit's find selects each match it finds, in the page: the page's focused field keeps the focus (and
// its focus ring) but no longer holds the selection, so what is typed after the find lands nowhere. The
// field's selection is kept as the bar opens and put back as it closes, unless the user has since
// clicked or typed in the page. A world of its own: the page neither sees nor breaks it.
constexpr const char* kWorld = "halvik-find";
constexpr const char* kFocusedField = R"JS(
const focusedField = () => {
  let field = document.activeElement;
  while (field && (field.localName === 'iframe' || field.localName === 'frame')) {
    let inner = null;
    try { inner = field.contentDocument; } catch (e) {}
    if (!inner) return null;
    field = inner.activeElement;
  }
  return field;
};)JS";
constexpr const char* kKeepSelection = R"JS(
  globalThis.keptSelection = null;
  const field = focusedField();
  if (!field) return;
  const selection = field.ownerDocument.getSelection();
  let kept;
  if (typeof field.setSelectionRange === 'function' && field.selectionStart !== null) {
    const [start, end, direction] = [field.selectionStart, field.selectionEnd, field.selectionDirection];
    kept = {field, restore: () => field.setSelectionRange(start, end, direction)};
  } else if (field.isContentEditable && selection.rangeCount > 0) {
    const range = selection.getRangeAt(0).cloneRange();
    kept = {field, restore: () => { selection.removeAllRanges(); selection.addRange(range); }};
  } else {
    return;
  }
  globalThis.keptSelection = kept;
  const forget = () => { if (globalThis.keptSelection === kept) globalThis.keptSelection = null; };
  for (const place of new Set([window, field.ownerDocument.defaultView])) {
    for (const type of ['mousedown', 'keydown']) place.addEventListener(type, forget, {capture: true, once: true});
  }
)JS";
constexpr const char* kRestoreSelection = R"JS(
  const kept = globalThis.keptSelection;
  globalThis.keptSelection = null;
  if (kept && focusedField() === kept.field) kept.restore();
)JS";

// Runs `body` in the main frame, in a function of its own (the world's globals outlive it).
void runInPage(WebKitWebView* view, const char* body) {
    const std::string script = std::string("(() => {") + kFocusedField + body + "})();";
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, kWorld, nullptr, nullptr, nullptr, nullptr);
}

GtkWidget* flatButton(const char* label) {
    GtkWidget* button = gtk_button_new_with_label(label);
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
    gtk_widget_set_focus_on_click(button, FALSE);  // the field keeps the focus, and with it the keys
    return button;
}

}  // namespace

FindBar::FindBar(GtkWindow* window, WebKitWebView* view)
    : window_(window),
      view_(view),
      finder_(webkit_web_view_get_find_controller(view)),
      box_(GTK_WIDGET(g_object_ref_sink(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2)))) {
    GtkWidget* box = box_.get();
    entry_ = gtk_search_entry_new();
    gtk_entry_set_width_chars(GTK_ENTRY(entry_), 24);
    count_ = gtk_label_new(nullptr);
    gtk_label_set_width_chars(GTK_LABEL(count_), kCountWidth);
    gtk_label_set_xalign(GTK_LABEL(count_), 1);
    previous_ = flatButton("↑");
    next_ = flatButton("↓");
    close_ = flatButton("×");
    for (GtkWidget* child : {entry_, count_, previous_, next_, close_}) {
        gtk_container_add(GTK_CONTAINER(box), child);
        gtk_widget_show(child);
    }
    gtk_widget_set_halign(box, GTK_ALIGN_END);
    gtk_widget_set_valign(box, GTK_ALIGN_START);
    gtk_widget_set_margin_top(box, kTopStripHeight + kGap);
    gtk_widget_set_margin_end(box, kGap * 3);
    gtk_widget_set_no_show_all(box, TRUE);

    gtk_style_context_add_class(gtk_widget_get_style_context(box), "halvik-find");
    styleWidgets(kStyle, {box, count_});

    connections_.emplace_back(entry_, "search-changed", G_CALLBACK(&FindBar::textChanged), this);
    connections_.emplace_back(finder_, "counted-matches", G_CALLBACK(&FindBar::matchesCounted), this);
    connections_.emplace_back(previous_, "clicked", G_CALLBACK(&FindBar::previousPressed), this);
    connections_.emplace_back(next_, "clicked", G_CALLBACK(&FindBar::nextPressed), this);
    connections_.emplace_back(close_, "clicked", G_CALLBACK(&FindBar::closePressed), this);
    // Before GtkWindow's own handler, which gives the menus' accelerators the key first.
    connections_.emplace_back(window, "key-press-event", G_CALLBACK(&FindBar::keyPressed), this);
}

void FindBar::open(const FindBarTexts& texts) {
    texts_ = texts;
    gtk_entry_set_placeholder_text(GTK_ENTRY(entry_), texts_.placeholder.c_str());
    gtk_widget_set_tooltip_text(previous_, texts_.previous.c_str());
    gtk_widget_set_tooltip_text(next_, texts_.next.c_str());
    gtk_widget_set_tooltip_text(close_, texts_.close.c_str());
    nameForScreenReaders();
    showCount();
    if (!isOpen()) {
        runInPage(view_, kKeepSelection);
    }
    gtk_widget_show(box_.get());
    gtk_widget_grab_focus(entry_);  // selects the field's text, ready to be typed over
}

void FindBar::close() {
    if (!isOpen()) {
        return;
    }
    webkit_find_controller_search_finish(finder_);
    runInPage(view_, kRestoreSelection);
    gtk_widget_hide(box_.get());
    gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void FindBar::nameForScreenReaders() {
    // Without names a screen reader reads the field as "Search" and the buttons as their arrows.
    const std::pair<GtkWidget*, const std::string*> named[] = {{entry_, &texts_.field},
                                                               {previous_, &texts_.previous},
                                                               {next_, &texts_.next},
                                                               {close_, &texts_.close}};
    for (const auto& [widget, name] : named) {
        atk_object_set_name(gtk_widget_get_accessible(widget), name->c_str());
    }
}

void FindBar::textChanged(GtkSearchEntry*, gpointer self) {
    auto* bar = static_cast<FindBar*>(self);
    bar->searched_ = gtk_entry_get_text(GTK_ENTRY(bar->entry_));
    bar->position_.restart();
    bar->counted_ = false;
    if (bar->searched_.empty()) {
        webkit_find_controller_search_finish(bar->finder_);
    } else {
        webkit_find_controller_search(bar->finder_, bar->searched_.c_str(), kOptions, kMostMatches);
        webkit_find_controller_count_matches(bar->finder_, bar->searched_.c_str(), kOptions, kMostMatches);
        ++bar->countsAwaited_;
    }
    runGuarded("find bar count", [&] { bar->showCount(); });
}

void FindBar::matchesCounted(WebKitFindController*, guint matches, gpointer self) {
    auto* bar = static_cast<FindBar*>(self);
    // Counts come in the order they were asked for: only the last one is for the text in the field.
    if (bar->countsAwaited_ > 0 && --bar->countsAwaited_ > 0) {
        return;
    }
    if (bar->searched_.empty()) {
        return;
    }
    bar->counted_ = true;
    bar->position_.counted(matches);
    runGuarded("find bar count", [&] { bar->showCount(); });
}

void FindBar::step(bool forward) {
    if (searched_.empty()) {
        return;
    }
    if (forward) {
        webkit_find_controller_search_next(finder_);
    } else {
        webkit_find_controller_search_previous(finder_);
    }
    position_.step(forward);
    showCount();
}

void FindBar::showCount() {
    // Nothing until the text in the field has been counted: "Not found" before that would be false.
    const std::string text =
        counted_ && texts_.count ? texts_.count(position_.current, position_.total) : std::string();
    gtk_label_set_text(GTK_LABEL(count_), text.c_str());
}

gboolean FindBar::keyPressed(GtkWidget*, GdkEventKey* event, gpointer self) {
    bool handled = false;
    runGuarded("find bar key", [&] { handled = static_cast<FindBar*>(self)->route(*event); });
    return handled ? GDK_EVENT_STOP : GDK_EVENT_PROPAGATE;
}

bool FindBar::route(const GdkEventKey& event) {
    GtkWidget* focus = gtk_window_get_focus(window_);
    if (!isOpen() || focus == nullptr || !gtk_widget_is_ancestor(focus, box_.get())) {
        return false;
    }
    const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    switch (event.keyval) {
        case GDK_KEY_Escape:
            close();
            return true;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_F3:
            step((modifiers & GDK_SHIFT_MASK) == 0);
            return true;
        default:
            break;
    }
    // The field first: what it does not use goes on to the menus' keys.
    return gtk_window_propagate_key_event(window_, const_cast<GdkEventKey*>(&event)) != FALSE;
}

void FindBar::nextPressed(GtkButton*, gpointer self) {
    runGuarded("find next", [&] { static_cast<FindBar*>(self)->step(true); });
}

void FindBar::previousPressed(GtkButton*, gpointer self) {
    runGuarded("find previous", [&] { static_cast<FindBar*>(self)->step(false); });
}

void FindBar::closePressed(GtkButton*, gpointer self) {
    runGuarded("find bar close", [&] { static_cast<FindBar*>(self)->close(); });
}

}  // namespace halvik::platform
