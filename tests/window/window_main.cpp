// The window tests' entry point: GTK is initialised once, against the X session the tests run in. The web
// view keeps its data in XDG folders of the run's own, never in the real home.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>

#include "tests/test_support.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const halvik::testing::TempDir xdg;
    ::setenv("XDG_DATA_HOME", (xdg / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (xdg / "cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (xdg / "config").c_str(), 1);
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("window tests need an X display: run them through tests/window/xsession.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
