// Brisklet: a small, fast single-window file viewer.

#include <cstdio>
#include <optional>

#include "platform/platform.h"
#include "shell/glfw_shell.h"
#include "viewer/pdf/engine_worker.h"

int main(int argc, char** argv) {
    // The same executable serves as the viewer's PDF engine process.
    if (const std::optional<int> served = run_pdf_engine_role_if_asked()) return *served;
    const Status status = run_main_window(platform::initial_path_from_command_line(argc, argv));
    if (!status) {
        std::fprintf(stderr, "Error: %s\n", status.error().c_str());
        return 1;
    }
    return 0;
}
