#include "host/model/score_model.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

std::string Lowered(const std::string& text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool NamesAny(const std::string& lowered, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

// Instruments of one player on several staves: keyboards, harps, mallets.
bool NamesOnePlayersInstrument(const std::string& lowered) {
    return NamesAny(
        lowered,
        {"piano",        "pno",       "klavier",   "clavier",     "keyboard", "kbd",      "organ",
         "orgel",        "orgue",     "organo",    "harpsichord", "cembalo",  "clavecin", "clavichord",
         "celest",       "harp",      "harfe",     "arpa",        "marimba",  "xylophon", "vibraphon",
         "glockenspiel", "accordion", "akkordeon", "harmonium",   "synth",    "cimbalom", "dulcimer"});
}

// Choirs, sections and instruments that several players share when written on several
// staves (violins I and II on a staff each, say).
bool NamesSeveralPlayers(const std::string& lowered) {
    return NamesAny(lowered,
                    {"choir",   "chorus",  "chor",     "coro",       "choeur", "satb",  "voices",   "voci",
                     "stimmen", "soprano", "alto",     "tenor",      "bass",   "tutti", "section",  "strings",
                     "violin",  "viola",   "cello",    "contrabass", "flute",  "oboe",  "clarinet", "bassoon",
                     "horn",    "trumpet", "trombone", "tuba",       "winds",  "brass"});
}

// General MIDI: pianos, chromatic percussion, organs and accordions, and the harp.
bool OnePlayersProgram(int program) { return (program >= 1 && program <= 24) || program == 47; }

}  // namespace

bool PlayedByOnePlayer(const ModelPart& part) {
    if (part.lastStaff <= part.firstStaff || part.lyrics) return false;
    const std::string name = Lowered(part.name + " " + part.instrument);
    if (NamesOnePlayersInstrument(name) || OnePlayersProgram(part.midiProgram)) return true;
    if (NamesSeveralPlayers(name) || part.midiProgram != 0) return false;
    // A part of several staves with nothing to say otherwise is nearly always a keyboard.
    return true;
}

int PitchClassOf(char step, int alter) {
    static constexpr int kNatural[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(step)));
    if (upper < 'A' || upper > 'G') return -1;
    return ((kNatural[upper - 'A'] + alter) % 12 + 12) % 12;
}
