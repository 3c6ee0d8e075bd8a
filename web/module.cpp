// The tool inside the web page. The page's worker writes each score into the module's
// in-memory file system, runs the tool on it with the arguments a terminal would give it, and
// reads back what the tool printed and the corrected copy it wrote: the same code, so the same
// output, byte for byte. Each call keeps what it printed until the next call.
#include <emscripten/emscripten.h>

#include <exception>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "cli/holdsync_app.h"
#include "cli/report.h"
#include "cli/report_html.h"
#include "cli/rules/rule_page.h"
#include "cli/score_formats.h"
#include "host/model/score_import.h"
#include "web/copies_archive.h"

namespace {

// What the last call printed: its output, and its errors.
std::string Printed[2];

void Print(std::string output, std::string errors = "") {
    Printed[0] = std::move(output);
    Printed[1] = std::move(errors);
}

}  // namespace

extern "C" {

// The text the last call printed on `stream` (0 its output, 1 its errors), and its size.
EMSCRIPTEN_KEEPALIVE const char* HoldsyncPrinted(int stream) { return Printed[stream == 1].data(); }
EMSCRIPTEN_KEEPALIVE size_t HoldsyncPrintedSize(int stream) { return Printed[stream == 1].size(); }

// Runs the tool with its arguments (argv[0] its name), as `holdsync ARGS` in the folder the
// file system stands in; its exit status. A run that fails beyond the tool's own handling
// (memory the page does not give) returns -1 with the reason on the error stream.
EMSCRIPTEN_KEEPALIVE int HoldsyncRun(int argc, const char* const* argv) {
    std::ostringstream out, err;
    try {
        const int status = RunHoldsync(argc, argv, out, err, false);
        Print(out.str(), err.str());
        return status;
    } catch (const std::bad_alloc&) {
        Print("", "the check needs more memory than the page may take");
    } catch (const std::exception& error) {
        Print("", std::string("the check stopped: ") + error.what());
    }
    return -1;
}

// Prints, as JSON, what the page tells before it runs the tool: the extensions of the scores
// the tool reads ("extensions"), the largest file it reads ("file_limit", in bytes), and its
// rules and judgements ("rules": each with its "id" and one-line "summary").
EMSCRIPTEN_KEEPALIVE void HoldsyncFacts() {
    nlohmann::json extensions = nlohmann::json::array(), rules = nlohmann::json::array();
    for (const ScoreFormat& format : ScoreFormats())
        for (const std::string& extension : format.extensions) extensions.push_back(extension);
    for (const RulePage* page : RulePages()) rules.push_back({{"id", page->id}, {"summary", page->summary}});
    Print(nlohmann::json{
        {"extensions", extensions}, {"file_limit", ImportLimits{}.maxFileBytes}, {"rules", rules}}
              .dump());
}

// Prints, as JSON, the excerpts the HTML report draws of the score at `path` for the measures
// `measures` (a JSON array of their numbers from 1): "excerpts", for each measure an object of
// its "measure" and either "first" (the first measure the excerpt holds) and "text" (a score
// of the file's format), or "error"; and "not_drawn", the report's lines for those that could
// not be cut. False with the reason on the error stream when the score cannot be read.
EMSCRIPTEN_KEEPALIVE bool HoldsyncExcerpts(const char* path, const char* measures) {
    try {
        const std::vector<int> asked = nlohmann::json::parse(measures).get<std::vector<int>>();
        HostDocument document;
        ImportOptions options;
        options.keepText = true;
        const ScoreFormat& format = FormatOf(path);
        const ScoreImport imported = format.importFile(path, document, options);
        if (!imported.ok) {
            Print("", imported.error);
            return false;
        }
        const std::vector<ScoreExcerpt> cut = format.excerpts(imported.text, imported.positions, asked);
        nlohmann::json excerpts = nlohmann::json::array();
        for (const ScoreExcerpt& excerpt : cut) {
            nlohmann::json made = {{"measure", excerpt.measure}};
            if (excerpt.error.empty()) {
                made["first"] = excerpt.first;
                made["text"] = excerpt.text;
            } else {
                made["error"] = excerpt.error;
            }
            excerpts.push_back(std::move(made));
        }
        Print(nlohmann::json{{"excerpts", excerpts}, {"not_drawn", ExcerptsNotDrawn(cut)}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace));
        return true;
    } catch (const nlohmann::json::exception& error) {
        Print("", error.what());
    } catch (const std::bad_alloc&) {
        Print("", "not enough memory to cut the excerpts to draw");
    }
    return false;
}

// Prints a finding of the JSON report (an object of files[].findings[], or with `intended` of
// files[].intended[]) as the text output and the HTML report list it, after the file and line;
// false with the reason when the object is not a finding.
EMSCRIPTEN_KEEPALIVE bool HoldsyncDescribeFinding(const char* json, bool intended) {
    try {
        const nlohmann::json object = nlohmann::json::parse(json);
        Print(
            DescribeListed(FindingFromJson(object), intended ? object.at("reason").get<std::string>() : ""));
        return true;
    } catch (const nlohmann::json::exception& error) {
        Print("", error.what());
        return false;
    }
}

// Writes a zip archive at `archive` of every file under `folder`, at its path within it;
// false with the reason on the error stream.
EMSCRIPTEN_KEEPALIVE bool HoldsyncArchiveCopies(const char* folder, const char* archive) {
    std::string error;
    const bool written = ArchiveFolder(folder, archive, error);
    Print("", std::move(error));
    return written;
}
}
