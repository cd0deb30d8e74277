// The real main window under X with a window manager: hiding, showing and minimising it, and alerts asked
// over it, whether it is on screen, hidden or minimised.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/gtk/dialogs/alert_dialog.h"
#include "tests/window/shown_window.h"

namespace halvik {
namespace {

using testing::runUntil;

class WindowStateTest : public testing::ShownWindow {
  protected:
    bool mapped() { return gtk_widget_get_mapped(widget()); }
    bool iconified() { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }
    bool active() { return gtk_window_is_active(gtkWindow()); }
};

TEST_F(WindowStateTest, HideAndMinimiseTakeTheWindowAwayAndShowBringsItBackInFront) {
    window().hide();
    ASSERT_TRUE(runUntil([&] { return !mapped(); }));
    window().show();
    EXPECT_TRUE(runUntil([&] { return mapped() && active(); }));
    window().minimize();
    ASSERT_TRUE(runUntil([&] { return iconified(); }));
    window().show();
    EXPECT_TRUE(runUntil([&] { return mapped() && !iconified() && active(); }));
}

GtkWidget* openDialog() {
    GList* toplevels = gtk_window_list_toplevels();
    GtkWidget* found = nullptr;
    for (GList* at = toplevels; at != nullptr; at = at->next) {
        if (GTK_IS_MESSAGE_DIALOG(at->data)) {
            found = GTK_WIDGET(at->data);
        }
    }
    g_list_free(toplevels);
    return found;
}

// Waits, from a timeout source that runs inside the dialog's own loop, until the dialog is on screen with
// the keyboard focus, notes what it shows, and answers it with `answer`. A dialog that never gets there
// is answered 99 after 10 seconds, so that the test ends.
class DialogAnswerer {
  public:
    explicit DialogAnswerer(std::function<void(GtkWidget*)> answer)
        : answer_(std::move(answer)),
          deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(10)),
          source_(g_timeout_add(20, &DialogAnswerer::tick, this)) {}

    bool shown = false;
    std::string message;
    std::string details;
    std::vector<std::string> buttons;  // by response id
    bool ordered = true;               // response ids grow from left to right
    bool firstIsDefault = false;

  private:
    static gboolean tick(gpointer self) {
        auto* answerer = static_cast<DialogAnswerer*>(self);
        GtkWidget* dialog = openDialog();
        if (dialog != nullptr && gtk_widget_get_mapped(dialog) && gtk_window_is_active(GTK_WINDOW(dialog))) {
            answerer->source_.forget();
            answerer->note(dialog);
            answerer->answer_(dialog);
            return G_SOURCE_REMOVE;
        }
        if (std::chrono::steady_clock::now() > answerer->deadline_) {
            answerer->source_.forget();
            if (dialog != nullptr) {
                gtk_dialog_response(GTK_DIALOG(dialog), 99);
            }
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }

    void note(GtkWidget* dialog) {
        shown = true;
        gchar* text = nullptr;
        gchar* secondary = nullptr;
        g_object_get(dialog, "text", &text, "secondary-text", &secondary, nullptr);
        message = text != nullptr ? text : "";
        details = secondary != nullptr ? secondary : "";
        g_free(text);
        g_free(secondary);
        int previousX = -1;
        for (int id = 0;; ++id) {
            GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), id);
            if (button == nullptr) {
                break;
            }
            buttons.emplace_back(gtk_button_get_label(GTK_BUTTON(button)));
            const int x = testing::onScreen(button, 0, 0).x;
            ordered = ordered && x > previousX;
            previousX = x;
            if (id == 0) {
                firstIsDefault = gtk_widget_has_default(button);
            }
        }
    }

    std::function<void(GtkWidget*)> answer_;
    std::chrono::steady_clock::time_point deadline_;
    platform::SourceHandle source_;
};

TEST_F(WindowStateTest, AlertAnswersWithTheChosenButtonOrMinusOneWhenClosed) {
    const platform::Alert alert{.message = "Не удалось запустить CRM",
                                .details = "Сервер не ответил за 60 секунд.",
                                .buttons = {"Повторить", "Открыть журнал", "Выйти"}};
    auto press = [](const char* key) {
        return [key](GtkWidget*) { EXPECT_TRUE(testing::xdotool({"key", key})); };
    };
    auto clickSecond = [](GtkWidget* dialog) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1);
        const auto middle = testing::onScreen(button, gtk_widget_get_allocated_width(button) / 2,
                                              gtk_widget_get_allocated_height(button) / 2);
        EXPECT_TRUE(testing::clickAt(middle.x, middle.y));
    };
    auto shootThenReturn = [&](GtkWidget* dialog) {
        EXPECT_TRUE(testing::screenshot("alert.png"));
        press("Return")(dialog);
    };
    enum Parent { kShown, kHidden, kMinimised };
    const struct {
        const char* name;
        Parent parent;
        std::function<void(GtkWidget*)> answer;
        int expected;
    } cases[] = {
        {"Return over the window", kShown, shootThenReturn, 0},
        {"Escape", kShown, press("Escape"), -1},
        {"click on the second button", kShown, clickSecond, 1},
        {"Return with the window hidden", kHidden, press("Return"), 0},
        {"Return with the window minimised", kMinimised, press("Return"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window().show();
        ASSERT_TRUE(
            runUntil([&] { return gtk_widget_get_mapped(widget()) && gtk_window_is_active(gtkWindow()); }));
        if (c.parent == kHidden) {
            window().hide();
            ASSERT_TRUE(runUntil([&] { return !gtk_widget_get_mapped(widget()); }));
        } else if (c.parent == kMinimised) {
            window().minimize();
            ASSERT_TRUE(runUntil([&] { return (state() & GDK_WINDOW_STATE_ICONIFIED) != 0; }));
        }
        DialogAnswerer answerer(c.answer);
        EXPECT_EQ(window().runAlert(alert), c.expected);
        EXPECT_TRUE(answerer.shown);
        EXPECT_EQ(answerer.message, alert.message);
        EXPECT_EQ(answerer.details, alert.details);
        EXPECT_EQ(answerer.buttons, alert.buttons);
        EXPECT_TRUE(answerer.ordered);
        EXPECT_TRUE(answerer.firstIsDefault);
        EXPECT_EQ(openDialog(), nullptr);  // destroyed before runAlert returned
    }
}

}  // namespace
}  // namespace halvik
