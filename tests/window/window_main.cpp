// The window tests' entry point: GTK is initialised once, against the X session the tests run in. The web
// view keeps its data in XDG folders of the run's own, never in the real home; a runtime folder of the
// run's own lets the desktops of later tests skip the sandbox trial the first one passed.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

#include "tests/test_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const halvik::testing::TempDir xdg;
    ::setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (xdg / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
    std::filesystem::create_directory(xdg / "runtime");
    std::filesystem::permissions(xdg / "runtime", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (xdg / "runtime").c_str(), 1);
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("window tests need an X display: run them through tests/window/xsession.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
