// One unit of fuzz_units.h on arbitrary bytes; FUZZ_UNIT names which. A unit that reports a
// broken property traps, so libFuzzer keeps the input.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_units.h"
#include "toolkit/font_library.h"

// Markdown layout measures text, so it needs baked fonts: an ImGui context without a window
// and ImGui's built-in font (no font files), baked once at every size the layout asks for,
// so no input is measured with a stand-in size.
FontLibrary& built_in_fonts() {
    static FontLibrary* const fonts = [] {
        ImGui::CreateContext();
        auto* library = new FontLibrary();
        library->rebuild(ImGui::GetIO());
        const std::string_view every_size = "# a\n## a\n### a\n#### a\n##### a\n###### a\n\n**b** *i* `c`\n\n```\ncode\n```\n";
        static_cast<void>(fuzz_markdown_unit(every_size, *library));
        library->rebuild(ImGui::GetIO());
        return library;
    }();
    return *fonts;
}

std::string fuzz_markdown_unit(std::string_view bytes) { return fuzz_markdown_unit(bytes, built_in_fonts()); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = FUZZ_UNIT(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        __builtin_trap();
    }
    return 0;
}
