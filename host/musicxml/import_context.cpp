/*
 * Tracks what one import shares: a capped list of warnings, one definition per distinct Enigma
 * text or music-font character, and a per-measure count of expressions that stops adding past a
 * limit. A definition is made through the document only on its first request and looked up after
 * that, so equal texts or characters always share one. The helpers at the end shape text: carets
 * doubled for Enigma, white space in names collapsed, and names quoted for messages.
 */
#include "host/musicxml/import_context.h"

namespace {
constexpr int kMaxWarnings = 100;
}

ImportContext::ImportContext(HostDocument& document, const ImportOptions& options, ScoreImport& result,
                             int measureCount)
    : _document(document), _options(options), _result(result), _expressionsInMeasure(measureCount + 1, 0) {}

void ImportContext::Warn(const std::string& warning) {
    ++_warnings;
    // With the limit at 100, warning 100 is kept, the 101st becomes the one "left out" line, and
    // later ones are only counted.
    if (_warnings <= kMaxWarnings)
        _result.warnings.push_back(warning);
    else if (_warnings == kMaxWarnings + 1)
        _result.warnings.push_back("further warnings left out");
}

int16_t ImportContext::TextDefinition(const std::string& enigmaText) {
    auto found = _textDefinitions.find(enigmaText);
    if (found != _textDefinitions.end()) return found->second;
    // The limit is checked only for texts not yet defined. Once reached, 0 is returned, which
    // AddExpression turns down.
    if (static_cast<int>(_textDefinitions.size()) >= _options.limits.maxTextDefinitions) {
        if (!_toldTextLimit)
            Warn("more than " + std::to_string(_options.limits.maxTextDefinitions) +
                 " different texts: the rest are left out");
        _toldTextLimit = true;
        return 0;
    }
    const int16_t definition = _document.AddTextExpressionDef(enigmaText);
    _textDefinitions[enigmaText] = definition;
    return definition;
}

int16_t ImportContext::ArticulationDefinition(uint8_t character) {
    auto found = _articulationDefinitions.find(character);
    if (found != _articulationDefinitions.end()) return found->second;
    const int16_t definition = _document.AddArticulationDef(_options.musicFont, character);
    _articulationDefinitions[character] = definition;
    return definition;
}

bool ImportContext::AddExpression(int16_t measure, int16_t staff, int16_t definition) {
    if (definition == 0 || measure < 1 || measure >= static_cast<int>(_expressionsInMeasure.size()))
        return false;
    int& count = _expressionsInMeasure[measure];
    if (count >= _options.limits.maxExpressionsPerMeasure) {
        // The count keeps rising past the limit, so this warning is written only at the first
        // expression too many in a measure.
        if (count == _options.limits.maxExpressionsPerMeasure)
            Warn("measure " + std::to_string(measure) + ": more than " + std::to_string(count) +
                 " expressions, the rest left out");
        ++count;
        return false;
    }
    ++count;
    _document.AddExpression(measure, staff, definition);
    return true;
}

std::string EnigmaEscape(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        escaped += c;
        if (c == '^') escaped += '^';
    }
    return escaped;
}

std::string CleanName(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
            // Set only after something has been kept, so leading white space is dropped; trailing
            // white space is never written, since the space goes out only before a following
            // character: "  A \n B " gives "A B".
            space = !clean.empty();
            continue;
        }
        if (space) clean += ' ';
        space = false;
        clean += c;
    }
    return clean;
}

std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}
