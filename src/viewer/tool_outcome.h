#pragma once
// What a file tool (Ctrl+S, Ctrl+Shift+S) reports, and the guard every tool runs under.

#include <new>
#include <string>
#include <utility>

#include "platform/platform.h"

// What a file tool reports: the success text, or the failure text without its prefix (the
// kinds table names the tool's, such as "圧縮失敗: ").
struct ToolOutcome {
    bool ok = false;
    std::string message;
};

inline ToolOutcome tool_success(std::string message) { return ToolOutcome{true, std::move(message)}; }
inline ToolOutcome tool_failure(std::string message) { return ToolOutcome{false, std::move(message)}; }

// Runs a file tool. Running out of memory (a huge page or picture) fails the tool with the
// system's out-of-memory text instead of ending the program; what was written so far is
// removed by the tool's PendingOutput as the stack unwinds.
template <class Tool>
ToolOutcome run_tool(Tool&& tool) {
    try {
        return tool();
    } catch (const std::bad_alloc&) {
        return tool_failure(platform::out_of_memory_text());
    }
}
