#include "platform/gtk/window/link_target.h"

#include "platform/gtk/window/overlay_widgets.h"

namespace halvik::platform {
namespace {

constexpr const char* kStyle =
    "box { background-color: #f3f4f6; border: 1px solid #c8ccd2; border-left-width: 0; border-bottom-width: "
    "0; "
    "border-radius: 0 4px 0 0; padding: 2px 8px; }"
    "label { color: #30343a; font-size: smaller; }";
constexpr int kLongestLine = 100;  // characters, before the middle of the address gives way to "…"

}  // namespace

LinkTarget::LinkTarget() {
    OverlayLine line = overlayLine(kLongestLine, GTK_ALIGN_START);
    box_ = std::move(line.box);
    label_ = line.label;
    gtk_label_set_single_line_mode(GTK_LABEL(label_), TRUE);
    css_ = styleWidgets(kStyle, {box_.get(), label_});
}

void LinkTarget::show(const std::optional<std::string>& text) {
    if (!text) {
        gtk_widget_hide(box_.get());
        return;
    }
    gtk_label_set_text(GTK_LABEL(label_), text->c_str());
    gtk_widget_show(box_.get());
}

}  // namespace halvik::platform
