#include "cli/holdsync_app.h"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/check.h"
#include "cli/escape.h"
#include "cli/fix.h"
#include "cli/inputs.h"
#include "cli/judge.h"
#include "cli/plugin_run.h"
#include "cli/report.h"
#include "cli/report_html.h"
#include "cli/rules/rule_page.h"
#include "cli/score_formats.h"
#include "cli/web_page.h"
#include "cli/workers.h"
#include "host/allocation_failures.h"
#include "host/demo.h"
#include "host/model/import_context.h"

const char* const HoldsyncVersion = HOLDSYNC_VERSION;

namespace {

constexpr int kLargestIndex = 32767;  // measures and slots are 16-bit in the host

struct Range {
    int first = 0;
    int last = 0;
};

// "A-B" or "A", both from 1, A not after B; nothing when the text is not such a range.
std::optional<Range> ParseRange(const std::string& text) {
    auto number = [](const std::string& digits, int& value) {
        if (digits.empty() || digits.size() > 5 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return false;
        value = atoi(digits.c_str());
        return value >= 1 && value <= kLargestIndex;
    };
    Range range;
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        if (!number(text, range.first)) return std::nullopt;
        range.last = range.first;
    } else if (!number(text.substr(0, dash), range.first) || !number(text.substr(dash + 1), range.last)) {
        return std::nullopt;
    }
    if (range.first > range.last) return std::nullopt;
    return range;
}

std::string CheckRange(const std::string& text) {
    return ParseRange(text) ? "" : "expected A-B or A, whole numbers from 1 with A not after B, got " + text;
}

struct Settings {
    std::vector<std::string> paths;
    bool demo = false;
    bool web = false;
    std::string format = "text";
    std::string measures;
    std::string staves;
    bool fix = false;
    std::string outputDir;
    bool followSymlinks = false;
    bool strict = false;        // the plug-in's rule alone, as the host runs it
    bool showIntended = false;  // list the findings judged intended
    std::string explain;        // print the page of a rule or judgement
    ImportOptions import;
    int jobs = DefaultJobs();
};

// The selection the host would hand over for --measures and --staves, cut to the document;
// false (with a warning) when nothing of the document is left in it.
bool SelectionFor(const Settings& settings, const HostDocument& document, EREGION& region,
                  std::vector<std::string>& warnings) {
    Range measures{1, document.MeasureCount()}, staves{1, document.StaffCount()};
    if (!settings.measures.empty()) {
        const Range asked = *ParseRange(settings.measures);
        measures = {asked.first, std::min(asked.last, static_cast<int>(document.MeasureCount()))};
    }
    if (!settings.staves.empty()) {
        const Range asked = *ParseRange(settings.staves);
        staves = {asked.first, std::min(asked.last, document.StaffCount())};
    }
    if (measures.first > measures.last || staves.first > staves.last) {
        warnings.push_back("the selection holds none of the score's " +
                           std::to_string(document.MeasureCount()) + " measures and " +
                           std::to_string(document.StaffCount()) + " staves");
        return false;
    }
    region = EREGION{};
    region.startSlot = static_cast<int16_t>(staves.first);
    region.endSlot = static_cast<int16_t>(staves.last);
    region.startMeasure = static_cast<int16_t>(measures.first);
    region.endMeasure = static_cast<int16_t>(measures.last);
    region.startPos = 0;
    region.endPos = 0x7FFFFFFF;
    return true;
}

// True when the findings are judged: not with --strict, and not for the plug-in's own boxes.
bool Judged(const Settings& settings) { return !settings.strict && settings.format != "boxes"; }

// Runs the command on one document and fills the outcome; with a model, the findings are
// judged as a musician reads them.
void Check(PluginRunner& runner, const Settings& settings, HostDocument& document, const ScoreModel* model,
           FileOutcome& outcome) {
    const bool selected = !settings.measures.empty() || !settings.staves.empty();
    EREGION region{};
    if (selected && !SelectionFor(settings, document, region, outcome.warnings)) return;
    CommandRun run = runner.Run(document, selected ? &region : nullptr);
    outcome.boxes = std::move(run.boxes);
    outcome.findings = std::move(run.findings);
    outcome.warnings.insert(outcome.warnings.end(), run.warnings.begin(), run.warnings.end());
    outcome.errors.insert(outcome.errors.end(), run.errors.begin(), run.errors.end());
    if (!model || !Judged(settings) || !outcome.errors.empty()) return;
    const ScoreTime time(*model);
    JudgeFindings(time, ComparedIn(document), outcome);
}

void ShowProgress(std::ostream& err, size_t done, size_t total, const std::string& file) {
    err << "\r\033[K[" << done << "/" << total << "] " << EscapeForLine(file) << std::flush;
}

// Imports one input and runs the command on it.
FileOutcome CheckFile(PluginRunner& runner, const Settings& settings, const Input& input) {
    FileOutcome outcome;
    outcome.file = input.path;
    if (!input.error.empty()) {
        outcome.errors.push_back(input.error);
        return outcome;
    }
    HostDocument document;
    ScoreModel model;
    ImportOptions options = settings.import;
    if (Judged(settings)) options.model = &model;
    options.modelPlaces = false;  // nothing is written into the text
    const ScoreFormat& format = FormatOf(input.path);
    const ScoreImport imported = format.importFile(input.path, document, options);
    CheckImported(
        imported, document, options.model,
        [&](HostDocument& read, const ScoreModel* made, FileOutcome& checked) {
            Check(runner, settings, read, made, checked);
        },
        outcome);
    if (options.keepText) CutExcerptsOf(format, imported.text, imported.positions, outcome);
    return outcome;
}

// The tool's run; `doing` says what it is doing, for the line that tells a lack of memory
// the run cannot go on without.
int Run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool showProgress,
        const char*& doing) {
    Settings settings;
    CLI::App app{
        "Checks that fermatas agree across the staves of scores in MusicXML, Humdrum **kern and MEI (" +
        ScoreExtensions() + ")"};
    app.name("holdsync");
    app.add_option("paths", settings.paths, "Scores to check, and folders to search for scores");
    app.set_version_flag("--version", std::string("holdsync ") + HoldsyncVersion,
                         "Show the version and stop");
    app.add_flag("--demo", settings.demo, "Run the command on the built-in demo score");
    app.add_flag("--web", settings.web,
                 "Print where the web page holdsync.html is, which runs the check in a browser, and stop");
    app.add_flag(
        "--strict", settings.strict,
        "Report what the plug-in reports in the host, every staff without a fermata where another has "
        "one, with no judgement of the findings and no other rule");
    app.add_flag("--show-intended", settings.showIntended,
                 "List the findings judged intended too, each with its reason");
    app.add_option("--explain", settings.explain, "Print what a rule or judgement does, and why, and stop");
    app.add_option("--format", settings.format,
                   "text (default), json, sarif (SARIF 2.1.0), boxes (each message box as shown), or html (a "
                   "page with each finding drawn in the score)")
        ->check(CLI::IsMember({"text", "json", "sarif", "boxes", "html"}));
    // --explain is answered before anything is checked, so it may stand alone.
    app.add_option("--measures", settings.measures, "Check only measures A-B")->check(CheckRange);
    app.add_option("--staves", settings.staves, "Check only staves A-B (in score order)")->check(CheckRange);
    app.add_flag("--follow-symlinks", settings.followSymlinks,
                 "Follow symbolic links met while searching folders (never twice into one folder)");
    std::vector<std::string> fonts(std::begin(KnownMusicFonts), std::end(KnownMusicFonts));
    app.add_option("--music-font", settings.import.musicFont,
                   "The music font fermatas are drawn in (Maestro)")
        ->check(CLI::IsMember(fonts));
    app.add_option("-j,--jobs", settings.jobs, "Check files in N worker processes (default: one per core)")
        ->check(CLI::Range(1, 1024));
    CLI::Option* fix = app.add_flag("--fix", settings.fix,
                                    "Write a corrected copy NAME.fixed.EXT of each score with findings, "
                                    "with the missing fermatas written in, and check it");
    app.add_option("--output-dir", settings.outputDir,
                   "Write the corrected copies under this folder, at the scores' relative paths")
        ->needs(fix);
    try {
        app.parse(argc, argv);
        if (settings.web && argc > 2)
            throw CLI::ValidationError("--web", "prints where the web page is; give it alone");
        if (!settings.explain.empty()) {
            const RulePage* page = FindRulePage(settings.explain);
            if (!page) {
                std::string known;
                for (const RulePage* each : RulePages())
                    known += std::string(known.empty() ? "" : ", ") + each->id;
                throw CLI::ValidationError("--explain", "no rule or judgement is called " + settings.explain +
                                                            "; there are " + known);
            }
            out << ExplainRule(*page);
            return 0;
        }
        if (settings.demo && !settings.paths.empty())
            throw CLI::ValidationError("--demo", "checks the demo score alone; name no files with it");
        if (settings.demo && settings.fix)
            throw CLI::ValidationError("--fix", "corrects score files; the demo score has none");
        if (!settings.demo && !settings.web && settings.paths.empty())
            throw CLI::ValidationError("paths", "name at least one score or folder, or --demo");
        if (settings.format == "html" && settings.demo)
            throw CLI::ValidationError("--format",
                                       "html draws the findings in score files; the demo score has none");
        if (settings.format == "html" && !HtmlReportAvailable())
            throw CLI::ValidationError("--format",
                                       "html needs the engraving library, which this build lacks: "
                                       "run scripts/setup.sh, then build again");
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : 2;
    }

    if (settings.web) {
        std::string looked;
        const std::string page = FindWebPage(looked);
        if (page.empty()) {
            err << "holdsync: the web page is not installed with this tool (looked for "
                << EscapeForLine(looked) << ")\n";
            return 2;
        }
        out << page << "\n";
        return 0;
    }

    OutputFormat format = settings.format == "json"    ? OutputFormat::Json
                          : settings.format == "sarif" ? OutputFormat::Sarif
                          : settings.format == "boxes" ? OutputFormat::Boxes
                          : settings.format == "html"  ? OutputFormat::Html
                                                       : OutputFormat::Text;
    if (settings.demo && app.count("--format") == 0) format = OutputFormat::Boxes;
    // The HTML report draws excerpts, cut from each score where it is checked (in its worker).
    settings.import.keepText = format == OutputFormat::Html;
    // The demo score is built without a model of its music: its findings stand as the command's.
    Report report(format, out,
                  {HoldsyncVersion, settings.fix, Judged(settings) && !settings.demo, settings.showIntended});
    doing = "check the score";
    // The plug-in is made in the process that checks: here, or in each worker.
    std::optional<PluginRunner> runner;
    auto plugin = [&]() -> PluginRunner& {
        if (!runner) runner.emplace();
        return *runner;
    };

    if (settings.demo) {
        HostDocument document;
        BuildDemoDocument(document);
        FileOutcome outcome;
        Check(plugin(), settings, document, nullptr, outcome);
        report.Add(outcome);
    } else {
        doing = "list the files";
        const std::vector<Input> inputs = CollectInputs(settings.paths, settings.followSymlinks);
        std::optional<ScoreFixer> fixer;
        if (settings.fix)
            fixer.emplace(settings.outputDir, settings.import, inputs,
                          [&](HostDocument& document, const ScoreModel* model, FileOutcome& outcome) {
                              Check(plugin(), settings, document, model, outcome);
                          });
        // Each step tells where its own memory ran out; what is left is the file's.
        auto check = [&](const Input& input) {
            try {
                if (!fixer || !input.error.empty()) return CheckFile(plugin(), settings, input);
                FileOutcome outcome;
                outcome.file = input.path;
                fixer->Fix(input, outcome);
                return outcome;
            } catch (const std::bad_alloc&) {
                return OutOfMemoryOutcome(input.path, "check the file");
            }
        };
        auto add = [&](const FileOutcome& outcome) {
            doing = "write the report";
            report.Add(outcome);
            doing = "check the files";
        };
        doing = "check the files";
        if (settings.jobs > 1 && inputs.size() > 1) {
            // A worker that died writing a copy leaves its temporary file: the tool knows its name.
            CheckInWorkers(
                inputs, settings.jobs, check, add,
                [&](size_t done, const std::string& file) {
                    if (showProgress) ShowProgress(err, done, inputs.size(), file);
                },
                [&](const Input& input, int worker) {
                    if (fixer) fixer->RemoveLeftovers(input, worker);
                });
        } else {
            for (size_t index = 0; index < inputs.size(); ++index) {
                if (showProgress) ShowProgress(err, index, inputs.size(), inputs[index].path);
                const FileOutcome outcome = check(inputs[index]);
                if (showProgress) err << "\r\033[K" << std::flush;
                add(outcome);
            }
        }
        if (showProgress) err << "\r\033[K" << std::flush;
    }
    doing = "write the report";
    report.Finish();
    return report.ExitStatus();
}

}  // namespace

// Memory that runs out on a file gives that file its error, and the run goes on; where it runs
// out for the run as a whole, the run ends with one line saying what it was doing.
int RunHoldsync(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool showProgress) {
    const char* doing = "start";
    try {
        return Run(argc, argv, out, err, showProgress, doing);
    } catch (const std::bad_alloc&) {
        err << "holdsync: error: " << NotEnoughMemoryTo(doing) << "\n" << std::flush;
        return 2;
    }
}
