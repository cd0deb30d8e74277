// GtkShellApplication: the application object on GtkApplication (id com.halvik.CRM). Unique on the
// session bus when there is one, so that a second start activates the running program and exits; without
// a bus it runs on its own rather than let GLib start a bus daemon that outlives it. It holds the
// program from the first activation on (closing the window only hides it) and offers the desktop a
// "quit" action. It takes over SIGTERM from its construction on, so that a SIGTERM before the launch ends
// the program at once with status 0 rather than by the signal: until the first activation SIGTERM is held
// back in every thread, and a thread of its own takes it meanwhile, since the main thread is busy without
// its loop then (registering on the bus, starting GTK, waiting for the web context). Constructed first by
// the entry point; main thread only.
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/application.h"
#include "platform/glib_ptr.h"
#include "platform/gtk/runtime/glib_handles.h"

namespace halvik::platform {

class GtkShellApplication final : public Application {
  public:
    GtkShellApplication();
    GtkShellApplication(const GtkShellApplication&) = delete;
    GtkShellApplication& operator=(const GtkShellApplication&) = delete;
    ~GtkShellApplication() override;

    int run(ApplicationEvents& events) override;
    void terminate() override;
    void exit(int status) override;

    // The GtkApplication, for the desktop; its "startup" signal is the last moment before the launch
    // (SIGTERM still held back).
    GtkApplication* gtkApplication() const { return application_.get(); }

  private:
    static void started(GApplication*, gpointer self);
    static void activated(GApplication* application, gpointer self);
    static void quitActivated(GSimpleAction*, GVariant*, gpointer self);
    static gboolean sigtermCaught(gpointer self);

    class SigtermBeforeLaunch;

    GObjectPtr<GtkApplication> application_;
    std::unique_ptr<SigtermBeforeLaunch> beforeLaunch_;
    ApplicationEvents* events_ = nullptr;  // set for the time of run()
    std::vector<SignalConnection> connections_;
    SourceHandle sigterm_;
};

// A SIGTERM is waiting, held back until the launch: a wait before the launch gives way to it at once, and
// the launch then ends the program.
bool sigtermHeldBack();

}  // namespace halvik::platform
