// The outcome of one file as JSON, complete, so that a worker's outcome prints exactly as
// the tool's own would. Each function names every field through a structured binding:
// a struct that gains a field no longer compiles here until the field is carried.
#include "cli/report.h"

void to_json(nlohmann::json& json, const Finding& finding) {
    // The keys repeat the field names in camelCase, unlike the snake_case form that report.cpp
    // writes for users; the two forms are not interchangeable.
    const auto& [measure, measureNumber, staff, staffName, line, rule, note, detail] = finding;
    json = {{"measure", measure}, {"measureNumber", measureNumber},
            {"staff", staff},     {"staffName", staffName},
            {"line", line},       {"rule", rule},
            {"note", note},       {"detail", detail}};
}

void from_json(const nlohmann::json& json, Finding& finding) {
    auto& [measure, measureNumber, staff, staffName, line, rule, note, detail] = finding;
    // json.at throws when a key is missing, and get_to throws when a value has the wrong type, so
    // an outcome lacking any field is rejected whole rather than read with defaults.
    json.at("measure").get_to(measure);
    json.at("measureNumber").get_to(measureNumber);
    json.at("staff").get_to(staff);
    json.at("staffName").get_to(staffName);
    json.at("line").get_to(line);
    json.at("rule").get_to(rule);
    json.at("note").get_to(note);
    json.at("detail").get_to(detail);
}

// The window is the host's handle in the process that showed the box: it travels as a number.
void to_json(nlohmann::json& json, const MessageBoxCall& box) {
    const auto& [window, text, caption, type] = box;
    // The pointer goes out as a uintptr_t and comes back through the same conversion, so its value
    // survives the trip but refers to nothing in the reading process.
    json = {{"window", reinterpret_cast<uintptr_t>(window)},
            {"text", text},
            {"caption", caption},
            {"type", type}};
}

void from_json(const nlohmann::json& json, MessageBoxCall& box) {
    auto& [window, text, caption, type] = box;
    window = reinterpret_cast<void*>(json.at("window").get<uintptr_t>());
    json.at("text").get_to(text);
    json.at("caption").get_to(caption);
    json.at("type").get_to(type);
}

// The finding nests as a full Finding object through the to_json above.
void to_json(nlohmann::json& json, const UnfixedFinding& unfixed) {
    const auto& [finding, reason] = unfixed;
    json = {{"finding", finding}, {"reason", reason}};
}

void from_json(const nlohmann::json& json, UnfixedFinding& unfixed) {
    auto& [finding, reason] = unfixed;
    json.at("finding").get_to(finding);
    json.at("reason").get_to(reason);
}

// fixed is a list of findings and remaining a list of unfixed ones, each nested through its own
// to_json; error stays a plain string.
void to_json(nlohmann::json& json, const FixOutcome& fix) {
    const auto& [copy, fixed, remaining, error] = fix;
    json = {{"copy", copy}, {"fixed", fixed}, {"remaining", remaining}, {"error", error}};
}

void from_json(const nlohmann::json& json, FixOutcome& fix) {
    auto& [copy, fixed, remaining, error] = fix;
    json.at("copy").get_to(copy);
    json.at("fixed").get_to(fixed);
    json.at("remaining").get_to(remaining);
    json.at("error").get_to(error);
}

// Same shape as UnfixedFinding: the finding nested whole, beside the reason it was judged
// intended.
void to_json(nlohmann::json& json, const IntendedFinding& intended) {
    const auto& [finding, reason] = intended;
    json = {{"finding", finding}, {"reason", reason}};
}

void from_json(const nlohmann::json& json, IntendedFinding& intended) {
    auto& [finding, reason] = intended;
    json.at("finding").get_to(finding);
    json.at("reason").get_to(reason);
}

// A file without --fix results carries null.
void to_json(nlohmann::json& json, const FileOutcome& outcome) {
    const auto& [file, entry, boxes, findings, intended, warnings, errors, fix] = outcome;
    json = {{"file", file},         {"entry", entry},
            {"boxes", boxes},       {"findings", findings},
            {"intended", intended}, {"warnings", warnings},
            {"errors", errors},     {"fix", fix ? nlohmann::json(*fix) : nlohmann::json()}};
}

void from_json(const nlohmann::json& json, FileOutcome& outcome) {
    auto& [file, entry, boxes, findings, intended, warnings, errors, fix] = outcome;
    json.at("file").get_to(file);
    json.at("entry").get_to(entry);
    json.at("boxes").get_to(boxes);
    json.at("findings").get_to(findings);
    json.at("intended").get_to(intended);
    json.at("warnings").get_to(warnings);
    json.at("errors").get_to(errors);
    fix.reset();
    // Resetting first means an outcome read into an object that already held a fix does not keep
    // that old fix when the JSON's fix is null.
    if (!json.at("fix").is_null()) fix = json.at("fix").get<FixOutcome>();
}
