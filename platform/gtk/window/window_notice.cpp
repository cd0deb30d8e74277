#include "platform/gtk/window/window_notice.h"

#include "platform/gtk/window/overlay_widgets.h"

#include <optional>
#include <utility>

namespace halvik::platform {

namespace {

constexpr const char* kStyle =
    "box { background-color: rgba(32, 36, 44, 0.92); border-radius: 6px; padding: 10px 18px; }"
    "label { color: #ffffff; }"
    "button { margin-left: 12px; padding: 2px 10px; color: #ffffff; background: rgba(255, 255, 255, 0.14); "
    "border: 1px solid rgba(255, 255, 255, 0.35); box-shadow: none; text-shadow: none; }"
    "button:hover { background: rgba(255, 255, 255, 0.26); }";
constexpr int kBottomMargin = 28;
constexpr int kLongestLine = 90;  // characters, before the middle of the text gives way to "…"

}  // namespace

// A button of the notice shown, with what it does.
struct WindowNotice::Button {
    WindowNotice* notice;
    GtkWidget* widget;  // a child of the notice's box
    std::function<void()> press;
    std::optional<SignalConnection> clicked;

    static void pressed(GtkButton*, gpointer self) {
        auto* button = static_cast<Button*>(self);
        // Taken out first: taking the notice away drops this button, and the press may show a new notice.
        auto press = std::move(button->press);
        WindowNotice* notice = button->notice;
        notice->hide_.remove();
        gtk_widget_hide(notice->box_.get());
        notice->dropButtons();
        runGuarded("notice button", [&] {
            if (press) {
                press();
            }
        });
    }
};

WindowNotice::WindowNotice() {
    OverlayLine line = overlayLine(kLongestLine, GTK_ALIGN_CENTER);
    box_ = std::move(line.box);
    label_ = line.label;
    gtk_widget_set_margin_bottom(box_.get(), kBottomMargin);
    css_ = styleWidgets(kStyle, {box_.get(), label_});
}

WindowNotice::~WindowNotice() {
    dropButtons();
}

void WindowNotice::show(const std::string& text, std::vector<NoticeButton> buttons) {
    dropButtons();
    gtk_label_set_text(GTK_LABEL(label_), text.c_str());
    for (auto& given : buttons) {
        auto button = std::make_unique<Button>();
        button->notice = this;
        button->widget = gtk_button_new_with_label(given.title.c_str());
        button->press = std::move(given.press);
        gtk_style_context_add_provider(gtk_widget_get_style_context(button->widget),
                                       GTK_STYLE_PROVIDER(css_.get()),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        button->clicked.emplace(button->widget, "clicked", G_CALLBACK(&Button::pressed), button.get());
        gtk_container_add(GTK_CONTAINER(box_.get()), button->widget);
        gtk_widget_show(button->widget);
        buttons_.push_back(std::move(button));
    }
    gtk_widget_show(box_.get());
    hide_.reset(g_timeout_add_seconds(buttons_.empty() ? kShownSeconds : kWithButtonsSeconds,
                                      &WindowNotice::timedOut, this));
}

std::vector<GtkWidget*> WindowNotice::buttons() const {
    std::vector<GtkWidget*> widgets;
    for (const auto& button : buttons_) {
        widgets.push_back(button->widget);
    }
    return widgets;
}

void WindowNotice::dropButtons() {
    for (auto& button : buttons_) {
        button->clicked.reset();
        gtk_widget_destroy(button->widget);
    }
    buttons_.clear();
}

gboolean WindowNotice::timedOut(gpointer self) {
    auto* notice = static_cast<WindowNotice*>(self);
    notice->hide_.forget();
    gtk_widget_hide(notice->box_.get());
    notice->dropButtons();
    return G_SOURCE_REMOVE;
}

}  // namespace halvik::platform
