// Brisklet: a small, fast single-window file viewer.

#include <cstdio>

#include "platform/platform.h"
#include "shell/glfw_shell.h"

int main(int argc, char** argv) {
    const Status status = run_main_window(platform::initial_path_from_command_line(argc, argv));
    if (!status) {
        std::fprintf(stderr, "Error: %s\n", status.error().c_str());
        return 1;
    }
    return 0;
}
