// The plug-in's own rule: a staff without a fermata where another staff has one.
#include "cli/rules/rule_page.h"

// This page is listed first by RulePages. ExplainRule labels it a rule and not a judgement,
// because it compares the page's address with this object. Its findings go through the judgements
// in order, and the first to answer decides whether each is kept, taken for intended, or made a
// note.
const RulePage MissingFermataRule = {
    "missing-fermata",
    "No fermata where other staves have one",
    "In a measure where some staff carries a fermata (on a note or rest, or on the barline), reports each "
    "staff that carries none, unless the tool judges that the composer or editor meant it so (see the "
    "judgements below; --strict turns them off and reports every such staff, as the plug-in does in the "
    "host).",
    "A fermata stops the music: every player must hold, or the ensemble falls apart at the very moment the "
    "conductor waits. A part printed without it makes its players play on.",
    "A chorale: soprano, alto and tenor hold on beat 3 of measure 4; the bass has no fermata there.",
    "All four voices hold on beat 3; or none holds in the measure.",
    "--fix writes the fermata on the staff's note or rest that sounds where the other staves hold, of the "
    "type "
    "most of them have, unless only a grace note, a cue-sized note, an invisible rest or a note crossing "
    "from "
    "another staff sounds there, or the staff already holds through a tie. Notes (resting-part) are not "
    "written."};
