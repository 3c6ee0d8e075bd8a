#include "cli/html_assets.h"

#include <strings.h>
#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

// The files are copied into the tool's read-only data by the assembler, so the build never
// turns megabytes of script into C++ source; the build names the files. Each is followed by
// a zero byte and framed by a begin and an end symbol.
// clang-format off
#define HOLDSYNC_EMBED(symbol, file)                          \
    __asm__(".pushsection .rodata\n"                          \
            ".balign 16\n"                                    \
            ".globl " #symbol "Begin\n" #symbol "Begin:\n"    \
            ".incbin \"" file "\"\n"                          \
            ".globl " #symbol "End\n" #symbol "End:\n"        \
            ".byte 0\n"                                       \
            ".popsection\n");                                 \
    extern "C" const char symbol##Begin[];                    \
    extern "C" const char symbol##End[];                      \
    static std::string_view symbol##View() {                  \
        return {symbol##Begin, static_cast<size_t>(symbol##End - symbol##Begin)}; \
    }
// clang-format on

namespace {

void WriteEscaped(std::ostream& out, std::string_view text) {
    size_t written = 0;
    for (size_t at = 0; (at = text.find("</", at)) != std::string_view::npos; at += 2) {
        if (text.size() - at < 8 || strncasecmp(text.data() + at + 2, "script", 6) != 0) continue;
        out.write(text.data() + written, static_cast<std::streamsize>(at + 1 - written));
        out << '\\';
        written = at + 1;
    }
    out.write(text.data() + written, static_cast<std::streamsize>(text.size() - written));
}

}  // namespace

void WriteScriptText(std::ostream& out, std::string_view text,
                     const std::function<void(const char*)>& written, size_t block) {
    constexpr size_t kEndTag = std::string_view("</script").size();
    block = std::max(block, kEndTag);
    for (size_t at = 0; at < text.size();) {
        size_t end = text.size() - at > block ? at + block : text.size();
        // A block never ends inside a "</script", which must be seen whole.
        if (end < text.size()) {
            const size_t from = end - (kEndTag - 1);
            const size_t tag = text.substr(from, end - from).rfind('<');
            if (tag != std::string_view::npos && from + tag > at) end = from + tag;
        }
        WriteEscaped(out, text.substr(at, end - at));
        if (written) written(text.data() + end);
        at = end;
    }
}

// A build that embeds the engraving library writes it from its own data.
#if defined(HOLDSYNC_ENGRAVER_FILE) || defined(HOLDSYNC_ENGRAVER_HUMDRUM_FILE)
namespace {

// Gives back to the system the whole pages of the tool's own read-only data in [begin, end):
// they are read again from the tool's file should they be needed. Only for embedded files.
void ReleaseEmbeddedPages(const char* begin, const char* end) {
#ifdef __linux__
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + page - 1) & ~(page - 1);
    const uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(page - 1);
    if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#else
    (void)begin;
    (void)end;
#endif
}

// Writes an embedded file as script text, giving each block's pages back once written: the
// engraving library is megabytes, written once a report, and would otherwise stay in the
// run's memory.
void WriteEmbeddedScript(std::ostream& out, std::string_view data) {
    WriteScriptText(out, data, [&](const char* end) { ReleaseEmbeddedPages(data.data(), end); });
}

}  // namespace
#endif

// A build that names no files (the tool inside the web page) embeds nothing.
#ifdef HOLDSYNC_PAGE_SCRIPT_FILE
HOLDSYNC_EMBED(HoldsyncPageScript, HOLDSYNC_PAGE_SCRIPT_FILE)
HOLDSYNC_EMBED(HoldsyncPageStyle, HOLDSYNC_PAGE_STYLE_FILE)
std::string_view ReportPageScript() { return HoldsyncPageScriptView(); }
std::string_view ReportPageStyle() { return HoldsyncPageStyleView(); }
#else
std::string_view ReportPageScript() { return {}; }
std::string_view ReportPageStyle() { return {}; }
#endif
#ifdef HOLDSYNC_ENGRAVER_FILE
HOLDSYNC_EMBED(HoldsyncEngraver, HOLDSYNC_ENGRAVER_FILE)
std::string_view EngraverScript() { return HoldsyncEngraverView(); }
void WriteEngraverScript(std::ostream& out) { WriteEmbeddedScript(out, HoldsyncEngraverView()); }
#else
std::string_view EngraverScript() { return {}; }
void WriteEngraverScript(std::ostream&) {}
#endif

#if defined(HOLDSYNC_ENGRAVER_HUMDRUM_FILE) && defined(HOLDSYNC_ENGRAVER_TOOLKIT_FILE)
HOLDSYNC_EMBED(HoldsyncEngraverHumdrum, HOLDSYNC_ENGRAVER_HUMDRUM_FILE)
HOLDSYNC_EMBED(HoldsyncEngraverToolkit, HOLDSYNC_ENGRAVER_TOOLKIT_FILE)

namespace {

// The library's module and its toolkit's, each in two pieces: the module without its default
// export, the toolkit without its export list. Joined, they make one module that exports
// nothing; false when either is not of the shape it is known in.
struct HumdrumPieces {
    std::string_view module[2];
    std::string_view toolkit[2];
};

bool HumdrumPiecesOf(HumdrumPieces& pieces) {
    const std::string_view module = HoldsyncEngraverHumdrumView();
    const std::string_view toolkit = HoldsyncEngraverToolkitView();
    constexpr std::string_view kExported = "export default createVerovioModule;";
    const size_t defaultAt = module.rfind(kExported);
    const size_t listAt = toolkit.rfind("export {");
    const size_t listEnd = listAt == std::string_view::npos ? listAt : toolkit.find(';', listAt);
    if (defaultAt == std::string_view::npos || listEnd == std::string_view::npos) return false;
    pieces.module[0] = module.substr(0, defaultAt);
    pieces.module[1] = module.substr(defaultAt + kExported.size());
    pieces.toolkit[0] = toolkit.substr(0, listAt);
    pieces.toolkit[1] = toolkit.substr(listEnd + 1);
    return true;
}

}  // namespace

bool EngraverWithHumdrumAvailable() {
    HumdrumPieces pieces;
    return HumdrumPiecesOf(pieces);
}

void WriteEngraverWithHumdrum(std::ostream& out) {
    HumdrumPieces pieces;
    if (!HumdrumPiecesOf(pieces)) return;
    // Written piece by piece from the tool's own data, never joined in memory: it is large. The
    // pieces are joined where statements end, so no "</script" spans two of them.
    WriteEmbeddedScript(out, pieces.module[0]);
    WriteEmbeddedScript(out, pieces.module[1]);
    out << "\n";
    WriteEmbeddedScript(out, pieces.toolkit[0]);
    WriteEmbeddedScript(out, pieces.toolkit[1]);
    out << "\ncreateVerovioModule().then((module) => {\n"
           "    globalThis.verovio = { module, toolkit: class extends VerovioToolkit {\n"
           "        constructor() { super(module); } } };\n"
           "    document.dispatchEvent(new Event(\"holdsync-engraver-ready\"));\n"
           "}, (error) => document.dispatchEvent(new CustomEvent(\"holdsync-engraver-failed\", "
           "{ detail: String(error) })));\n";
}
#else
bool EngraverWithHumdrumAvailable() { return false; }
void WriteEngraverWithHumdrum(std::ostream&) {}
#endif
