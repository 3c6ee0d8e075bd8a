// A part resting where the others hold, that plays again later: editions differ.
#include "cli/rules/judgement.h"

namespace {

const RulePage kPage = {
    "resting-part",
    "The staff rests where the others hold and plays again later (a note, not an error)",
    "Keeps the finding as a note, not an error, when nothing of the staff sounds where the others hold but "
    "the staff plays again afterwards. A note is listed, but it does not make the run fail, and --fix leaves "
    "it alone.",
    "Some editions print a fermata over a resting part's rest so that its players count the hold; others "
    "leave it out. Either may be right, so the reader decides.",
    "The horns rest in the measure where the strings hold, and come in again two measures later.",
    "The horns play through the strings' fermata: the finding is an error (missing-fermata).",
    "--fix writes nothing for it."};

// The first measure, from this one on, in which the staff starts a note after the moment; 0
// when it plays no more.
int PlaysAgain(const ScoreTime& time, int staff, int measure, ScoreClock after) {
    // Only the given measure is scanned for a note, not a rest or grace note, starting strictly
    // after the moment. Otherwise the result comes from NextMeasureWithNotes, where 0 means the
    // staff plays no more.
    for (const int32_t index : time.EntriesOf(staff, measure)) {
        const ModelEntry& entry = time.Entry(index);
        if (!entry.rest && !entry.grace && time.Onset(index) > after) return measure;
    }
    return time.NextMeasureWithNotes(staff, measure);
}

std::optional<Verdict> Judge(const FindingScene& scene) {
    const ScoreTime& time = scene.time;
    const std::vector<int> staves = PlayersStaves(time, scene.finding.staff);
    int again = 0;
    for (const int staff : staves) {
        // Any of the player's staves that sounds where the others hold means the part is not
        // resting. atEnd switches NoteSoundsAt to its upTo test.
        if (NoteSoundsAt(time, staff, scene.others.at, scene.others.moment.atEnd)) return std::nullopt;
        const int plays = PlaysAgain(time, staff, scene.finding.measure, scene.others.at);
        // The earliest measure in which any staff plays again is kept, and zeros are ignored.
        // Example: staves playing again in measures 7 and 5 give 5.
        if (plays != 0 && (again == 0 || plays < again)) again = plays;
    }
    // A staff that never plays again gets no verdict, and the finding stays as it is.
    if (again == 0) return std::nullopt;
    // This verdict is a Note rather than Intended, so the finding is listed but not removed.
    return Verdict{Verdict::Note, "the staff rests where the others hold and plays again in measure " +
                                      std::to_string(again)};
}

}  // namespace

const Judgement RestingPart = {kPage, Judge};
