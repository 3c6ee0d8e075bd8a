#include "cli/html_assets.h"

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
