#pragma once

#include <string>

// What a file tool reports: a success text or a failure text, shown as a notice.
struct ToolOutcome {
    bool ok = false;
    std::string message;
};
