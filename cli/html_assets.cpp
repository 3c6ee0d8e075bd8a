#include "cli/html_assets.h"

#include <strings.h>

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
#else
std::string_view EngraverScript() { return {}; }
#endif

#if defined(HOLDSYNC_ENGRAVER_HUMDRUM_FILE) && defined(HOLDSYNC_ENGRAVER_TOOLKIT_FILE)
HOLDSYNC_EMBED(HoldsyncEngraverHumdrum, HOLDSYNC_ENGRAVER_HUMDRUM_FILE)
HOLDSYNC_EMBED(HoldsyncEngraverToolkit, HOLDSYNC_ENGRAVER_TOOLKIT_FILE)

namespace {

// Joins the library's module and its toolkit's into one module that exports nothing; "" when
// either is not of the shape it is known in.
std::string HumdrumModule() {
    std::string module(HoldsyncEngraverHumdrumView());
    std::string toolkit(HoldsyncEngraverToolkitView());
    const std::string exported = "export default createVerovioModule;";
    const size_t defaultAt = module.rfind(exported);
    const size_t listAt = toolkit.rfind("export {");
    const size_t listEnd = listAt == std::string::npos ? listAt : toolkit.find(';', listAt);
    if (defaultAt == std::string::npos || listEnd == std::string::npos) return "";
    module.erase(defaultAt, exported.size());
    toolkit.erase(listAt, listEnd + 1 - listAt);
    std::string text = module + "\n" + toolkit +
                       "\ncreateVerovioModule().then((module) => {\n"
                       "    globalThis.verovio = { module, toolkit: class extends VerovioToolkit {\n"
                       "        constructor() { super(module); } } };\n"
                       "    document.dispatchEvent(new Event(\"holdsync-engraver-ready\"));\n"
                       "}, (error) => document.dispatchEvent(new CustomEvent(\"holdsync-engraver-failed\", "
                       "{ detail: String(error) })));\n";
    // Inside a script element "</script" would end it; inside the library's strings "<\/" is the
    // same text.
    for (size_t at = 0; (at = text.find("</", at)) != std::string::npos; at += 2)
        if (strncasecmp(text.c_str() + at + 2, "script", 6) == 0) text.insert(++at, 1, '\\');
    return text;
}

}  // namespace

std::string_view EngraverWithHumdrum() {
    static const std::string text = HumdrumModule();
    return text;
}
#else
std::string_view EngraverWithHumdrum() { return {}; }
#endif
