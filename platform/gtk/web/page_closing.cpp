#include "platform/gtk/web/page_closing.h"

#include <string>
#include <utility>

#include "platform/gtk/runtime/glib_loop.h"

namespace halvik::platform {

struct PageClosing::Asking {
    std::function<void(bool agreed)> answer;  // empty once told
};

namespace {

// Holds WebKit's question until the user's answer: the page waits for it, so an answer that never comes
// (the listener gone) counts as staying.
class HeldQuestion {
  public:
    explicit HeldQuestion(WebKitScriptDialog* dialog) : dialog_(webkit_script_dialog_ref(dialog)) {}
    HeldQuestion(const HeldQuestion&) = delete;
    HeldQuestion& operator=(const HeldQuestion&) = delete;
    ~HeldQuestion() {
        answer(false);
        webkit_script_dialog_unref(dialog_);
    }
    void answer(bool leave) {
        if (!std::exchange(answered_, true)) {
            webkit_script_dialog_confirm_set_confirmed(dialog_, leave);
            webkit_script_dialog_close(dialog_);
        }
    }

  private:
    WebKitScriptDialog* dialog_;
    bool answered_ = false;
};

}  // namespace

PageClosing::PageClosing(WebKitWebView* view, PageEvents& events, NoticeSink& notices)
    : view_(view), events_(events), notices_(notices) {
    connections_.emplace_back(view, "script-dialog", G_CALLBACK(&PageClosing::scriptDialog), this);
    connections_.emplace_back(view, "close", G_CALLBACK(&PageClosing::closed), this);
}

PageClosing::~PageClosing() {
    connections_.clear();
    bound_.remove();
}

void PageClosing::askToClose(std::function<void(bool agreed)> answer) {
    settle(false);
    asking_ = std::make_shared<Asking>(Asking{std::move(answer)});
    waitForAnswer();
    // With no handler to run (or no web process) WebKit says "close" at once, before this returns.
    webkit_web_view_try_close(view_);
}

void PageClosing::waitForAnswer() {
    bound_.reset(g_timeout_add_seconds(kAnswerSeconds, &PageClosing::unanswered, this));
}

void PageClosing::settle(bool agreed) {
    bound_.remove();
    if (auto asking = std::exchange(asking_, nullptr); asking && asking->answer) {
        std::exchange(asking->answer, nullptr)(agreed);
    }
}

gboolean PageClosing::scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        return FALSE;  // alerts, confirmations and prompts stay WebKit's own
    }
    runGuarded("leave question", [&] { static_cast<PageClosing*>(self)->leaveQuestion(dialog); });
    return TRUE;
}

void PageClosing::leaveQuestion(WebKitScriptDialog* dialog) {
    // The user may take their time: no bound while the question is open.
    bound_.remove();
    auto held = std::make_shared<HeldQuestion>(dialog);
    std::weak_ptr<Asking> asking = asking_;
    auto respond = [this, held, asking](bool leave) {
        held->answer(leave);
        auto open = asking.lock();
        if (!open || open != asking_) {
            return;  // no close was asked, or this object is gone with it
        }
        if (leave) {
            waitForAnswer();  // WebKit says "close" once the page has let go
        } else {
            settle(false);
        }
    };
    // An answer given at once waits until WebKit has its signal back: WebKit 2.50 crashed when the
    // question was closed from inside the signal that asked it.
    auto asked = std::make_shared<bool>(true);
    events_.leaveAsked([respond, asked](bool leave) {
        if (*asked) {
            GLibMainQueue().post([respond, leave] { respond(leave); });
        } else {
            respond(leave);
        }
    });
    *asked = false;
}

void PageClosing::closed(WebKitWebView*, gpointer self) {
    // Also a script's window.close(), which the main page may not do: only an open ask takes it.
    runGuarded("page closed", [&] { static_cast<PageClosing*>(self)->settle(true); });
}

gboolean PageClosing::unanswered(gpointer self) {
    auto* closing = static_cast<PageClosing*>(self);
    closing->bound_.forget();
    runGuarded("close unanswered", [&] {
        closing->notices_.platformNotice("the page gave no answer to closing within " +
                                         std::to_string(kAnswerSeconds) + " s: going on without it");
        closing->settle(true);
    });
    return G_SOURCE_REMOVE;
}

}  // namespace halvik::platform
