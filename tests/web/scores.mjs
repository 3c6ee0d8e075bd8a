// Scores the web page's tests write: one of each kind of judged finding (intended, a note, a
// fermata out of time), and large ones, written a note at a time in 4/4, two divisions to the
// quarter note.

// A note of `quarters` quarter notes: a pitch ("C5") or "rest"; marks: 'f' a fermata, '2' on
// the part's second staff.
function note(quarters, pitch, marks = "") {
    const sounds = pitch === "rest" ? "<rest/>" : `<pitch><step>${pitch[0]}</step><octave>${pitch[1]}</octave></pitch>`;
    const staff = marks.includes("2") ? "<voice>5</voice><staff>2</staff>" : "<voice>1</voice>";
    const hold = marks.includes("f") ? '<notations><fermata type="upright"/></notations>' : "";
    return `<note>${sounds}<duration>${quarters * 2}</duration>${staff}${hold}</note>`;
}

const back = (quarters) => `<backup><duration>${quarters * 2}</duration></backup>`;
const four = (pitch, marks = "") => note(1, pitch) + note(1, pitch) + note(1, pitch) + note(1, pitch, marks);

// A part-wise score of parts { name, staves (1 or 2), measures: [their notes] }.
function partwise(parts) {
    const list = parts.map((part, i) => `<score-part id="P${i + 1}"><part-name>${part.name}</part-name></score-part>`);
    const body = parts.map((part, i) => `<part id="P${i + 1}">\n` + part.measures.map((notes, m) =>
        `<measure number="${m + 1}">${m === 0 ? "<attributes><divisions>2</divisions><time><beats>4</beats>" +
            `<beat-type>4</beat-type></time>${part.staves === 2 ? "<staves>2</staves>" : ""}</attributes>` : ""}${notes}</measure>\n`)
        .join("") + "</part>\n");
    return '<?xml version="1.0" encoding="UTF-8"?>\n<score-partwise version="4.0">\n' +
        `<part-list>${list.join("")}</part-list>\n${body.join("")}</score-partwise>\n`;
}

// File name to text: a grand staff whose fermata is written once (judged intended), beat 1
// against beat 3 (a fermata out of time), and a part resting where the others hold and playing
// again later (a note).
export function judgedScores() {
    const held = (pitch) => note(2, pitch) + note(2, pitch, "f");
    return {
        "grand-staff.musicxml": partwise([
            { name: "Voice", measures: [four("C5"), held("E5"), four("C5")] },
            { name: "Piano", staves: 2, measures: [0, 1, 2].map((m) => (m === 1 ? held("E4") : four("C4")) + back(4) + note(4, "C3", "2")) },
        ]),
        "beat-one.musicxml": partwise([
            { name: "Soprano", measures: [four("C5"), held("E5"), four("C5")] },
            { name: "Alto", measures: [four("A4"), note(2, "B4", "f") + note(2, "C5"), four("A4")] },
            { name: "Tenor", measures: [four("E4"), held("G4"), four("E4")] },
        ]),
        "resting.musicxml": partwise([
            { name: "Flute", measures: [four("C5"), held("E5"), four("C5")] },
            { name: "Oboe", measures: [four("A4"), held("C5"), four("A4")] },
            { name: "Horn", measures: [four("E4"), note(4, "rest"), four("E4")] },
        ]),
    };
}

// `parts` parts of `measures` measures of quarter notes, a fermata on the last note of every
// `holdEvery`th measure in every part but the last, which holds only every other time.
export function largeScore(parts, measures, holdEvery) {
    return partwise(Array.from({ length: parts }, (_, p) => ({
        name: `Voice ${p + 1}`,
        measures: Array.from({ length: measures }, (_, m) => {
            const hold = (m + 1) % holdEvery === 0 && (p < parts - 1 || (m + 1) % (2 * holdEvery) === 0);
            return four("CDEFGAB"[(m + p) % 7] + "4", hold ? "f" : "");
        }),
    })));
}
