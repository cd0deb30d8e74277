// The window tests' entry point: GTK is initialised once, against the X session the tests run in.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!gtk_init_check(nullptr, nullptr)) {
        g_printerr("window tests need an X display: run them through tests/window/xsession.sh\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
