#pragma once
// Small PDFs written at test time: hand-built files with exact page sizes, rotations,
// annotations and form fields, and helpers that run the real command-line tools. The
// benchmark's sample document is written by the same assemble_pdf.


#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../../temp_folder.h"

namespace pdf_fixture {

struct Page {
    float width = 595.0f;  // points
    float height = 842.0f;
    int rotate = 0;
    bool broken = false;  // the page tree points at an object that is not a page
};

struct Options {
    bool annotation = false;  // a red filled square annotation at (350, 600)-(450, 700)
    bool form = false;        // a filled text field at (100, 400)-(400, 440) on the first page
};

// A PDF file of `objects`, numbered from 1 in order, with object 1 as the catalog and a
// cross-reference table that gives every object's byte offset.
inline std::string assemble_pdf(const std::vector<std::string>& objects) {
    std::string out = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// Every page holds a black square from (100, 100) to (300, 300) points and a line of text.
inline std::string make_pdf(const std::vector<Page>& pages, Options options = {}) {
    std::vector<std::string> objects(6);
    objects[0] = "<< /Type /Catalog /Pages 2 0 R";
    if (options.form)
        objects[0] += " /AcroForm << /Fields [6 0 R] /NeedAppearances true /DA (/Helv 12 Tf 0 g)"
                      " /DR << /Font << /Helv 4 0 R >> >> >>";
    objects[0] += " >>";
    objects[2] = "<< >>";  // unused
    objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string content = "BT /F1 24 Tf 72 720 Td (Brisklet test page) Tj ET 0 0 0 rg 100 100 200 200 re f";
    objects[4] = "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    objects[5] = "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (WWWWWWWW) /Rect [100 400 400 440]"
                 " /DA (/Helv 24 Tf 0 0 1 rg) /P 7 0 R /F 4 >>";
    objects.push_back("<< /Type /Annot /Subtype /Square /Rect [350 600 450 700] /C [1 0 0] /IC [1 0 0] /F 4 >>");
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const Page& page = pages[i];
        if (page.broken) {
            kids += "4 0 R ";  // the font: not a page
            continue;
        }
        std::string annots;
        if (i == 0 && (options.annotation || options.form)) {
            annots = " /Annots [";
            if (options.form) annots += "6 0 R ";
            if (options.annotation) annots += "7 0 R";
            annots += "]";
        }
        char box[96];
        std::snprintf(box, sizeof box, "[0 0 %g %g]", static_cast<double>(page.width), static_cast<double>(page.height));
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox " + std::string(box) + " /Rotate " +
                          std::to_string(page.rotate) + " /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R" +
                          annots + " >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    // The widget names its page as object 8: the first page is always pushed right after 7.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
    if (!pages.empty()) objects[5].replace(objects[5].find("/P 7 0 R"), 8, "/P 8 0 R");

    return assemble_pdf(objects);
}

// A4 pages that each stroke `lines` separate lines: enough drawing objects that the engine
// offers to pause while rendering one.
inline std::string make_lines_pdf(std::size_t pages, int lines) {
    std::string content;
    for (int i = 0; i < lines; ++i) content += std::to_string(i % 500) + " 0 m 595 842 l S\n";
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                         "endstream"};
    std::string kids;
    for (std::size_t i = 0; i < pages; ++i) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 3 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return assemble_pdf(objects);
}

// A4 pages of 60 lines of 10-point Helvetica each, every page different: text as dense as a
// manual's, whose page images are some 450 KB of JPEG each.
inline std::string make_text_pdf(std::size_t pages) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string kids;
    for (std::size_t p = 0; p < pages; ++p) {
        std::string content = "BT /F1 10 Tf 12 TL 56 790 Td";
        for (int line = 0; line < 60; ++line) {
            content += " (Page " + std::to_string(p + 1) + ", line " + std::to_string(line + 1) +
                       ": the quick brown fox jumps over the lazy dog while the viewer renders text.) '";
        }
        content += " ET";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                          " /Contents " + std::to_string(objects.size()) + " 0 R >>");
        kids += std::to_string(objects.size()) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return assemble_pdf(objects);
}

// Three A4 pages; the middle one draws `lines` lines, so rendering it takes a while (a few
// hundred thousand: long enough for a test to act while the engine is at it).
inline std::string make_slow_middle_page_pdf(int lines) {
    std::string heavy;
    for (int i = 0; i < lines; ++i) heavy += std::to_string(i % 595) + " 0 m 595 842 l S\n";
    const std::string light = "100 100 200 200 re f\n";
    const auto stream = [](const std::string& content) {
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream";
    };
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents ";
    return assemble_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
                         stream(light), stream(heavy), page + "3 0 R >>", page + "4 0 R >>", page + "3 0 R >>"});
}

inline std::vector<Page> a4_pages(std::size_t count) { return std::vector<Page>(count, Page{}); }

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs a shell command line built by the test itself; returns its standard output.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
        const int code = ::pclose(pipe);
        if (status) *status = code;
    }
    return output;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

using ::TempFolder;

// `pdf` as qpdf writes it in its editable form, with the object of page `number` (from 1)
// overwritten by `replacement` and the cross-reference table mended again by fix-qdf: a file
// damaged in one page, as no PDF writer would produce it. Empty when a tool failed or the page
// was not found.
inline std::string damage_page_object(const TempFolder& folder, const std::string& pdf, int number,
                                      const std::string& replacement) {
    write_file(folder / "intact.pdf", pdf);
    int status = -1;
    run("qpdf --qdf --object-streams=disable " + quoted(folder / "intact.pdf") + " " + quoted(folder / "qdf.pdf"),
        &status);
    if (status != 0) return {};
    std::string text = read_file(folder / "qdf.pdf");
    const std::size_t page = text.find("%% Page " + std::to_string(number) + "\n");
    const std::size_t body = page == std::string::npos ? page : text.find(" obj\n", page);
    const std::size_t end = body == std::string::npos ? body : text.find("endobj", body);
    if (end == std::string::npos) return {};
    text.replace(body + 5, end - (body + 5), replacement + "\n");
    write_file(folder / "damaged-qdf.pdf", text);
    const std::string mended = run("fix-qdf " + quoted(folder / "damaged-qdf.pdf"), &status);
    return status == 0 ? mended : std::string();
}

}  // namespace pdf_fixture
