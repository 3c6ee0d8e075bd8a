// The MEI importer: staff definitions into staves and parts by their groups, measures and their
// numbers, layers as voices, notes in time through beams, tuplets, grace groups and editorial
// markup, fermatas written on notes and as control events by id, by time stamp and on the
// barline, ties, key signatures and accidentals; with or without a namespace prefix; one error
// line for bad input; and where a fermata is written into a start tag.
#include "host/mei/mei.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/mei/mei_fermata.h"
#include "tests/model_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;

namespace {

using Imported = model_test::ImportedScore;

// Every import here goes through the shared helper with the file name "score.mei", so the result,
// the document and the model all come from one call on a fresh ImportedScore.
Imported Import(const std::string& text) { return model_test::ImportText(ImportMeiBytes, text, "score.mei"); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // Each search restarts just past the inserted text, so a replacement that contains what it
    // replaces cannot loop. For example, in "</a>" with "<" to "<mei:", the first match at 0 gives
    // "<mei:/a>", and the next search starts at 5.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A score whose elements are written with the prefix ("mei:" or none); the organ's group is
// named by a <label> (MEI 4 and 5) or a @label (MEI 3).
std::string Score(const std::string& prefix, bool labelElement) {
    // With the <label> element the organ's group takes one more line, which shifts every later
    // line by one; the line check after the model depends on this.
    const std::string organ = labelElement
                                  ? "<staffGrp symbol=\"brace\" bar.thru=\"true\">\n<label>Organ</label>\n"
                                  : "<staffGrp symbol=\"brace\" bar.thru=\"true\" label=\"Organ\">\n";
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mei xmlns=\"http://www.music-encoding.org/ns/mei\" meiversion=\"5.0\">\n"
        "<meiHead><fileDesc><titleStmt><title>Test</title></titleStmt></fileDesc></meiHead>\n"
        "<music><body><mdiv><score>\n"
        "<scoreDef meter.count=\"3\" meter.unit=\"4\" key.sig=\"1s\">\n"
        "<staffGrp>\n"
        "<staffDef n=\"1\" lines=\"5\" label=\"Soprano\"/>\n" +
        organ +
        "<staffDef n=\"2\" lines=\"5\"><instrDef midi.instrnum=\"19\"/></staffDef>\n"
        "<staffDef n=\"3\" lines=\"5\"/>\n"
        "</staffGrp>\n"
        "</staffGrp>\n"
        "</scoreDef>\n"
        "<section>\n"
        "<measure n=\"0\" xml:id=\"m0\">\n"
        "<staff n=\"1\"><layer n=\"1\"><note xml:id=\"s0\" pname=\"f\" oct=\"5\" "
        "dur=\"4\"/></layer></staff>\n"
        "<staff n=\"2\"><layer n=\"1\"><chord dur=\"4\"><note pname=\"a\" oct=\"4\"/><note pname=\"c\" "
        "oct=\"5\" "
        "accid=\"s\"/></chord></layer></staff>\n"
        "<staff n=\"3\"><layer n=\"1\"><rest dur=\"4\"/></layer></staff>\n"
        "</measure>\n"
        "<measure n=\"1\">\n"
        "<staff n=\"1\"><layer n=\"1\"><beam><note pname=\"g\" oct=\"5\" dur=\"8\" dots=\"1\"/><note "
        "pname=\"a\" "
        "oct=\"5\" dur=\"16\"/></beam><tuplet num=\"3\" numbase=\"2\"><note pname=\"b\" oct=\"5\" "
        "dur=\"8\"/><note "
        "pname=\"c\" oct=\"6\" dur=\"8\"/><note pname=\"d\" oct=\"6\" dur=\"8\" tie=\"i\"/></tuplet><note "
        "xml:id=\"s5\" pname=\"d\" oct=\"6\" dur=\"4\" tie=\"t\" fermata=\"above\"/></layer></staff>\n"
        "<staff n=\"2\"><layer n=\"1\"><note pname=\"d\" oct=\"5\" dur=\"2\" dots=\"1\" "
        "xml:id=\"o1\"/></layer><layer "
        "n=\"2\"><space dur=\"4\"/><note pname=\"b\" oct=\"4\" dur=\"2\" xml:id=\"o2\"/></layer></staff>\n"
        "<staff n=\"3\"><layer n=\"1\"><graceGrp><note pname=\"c\" oct=\"3\" dur=\"8\"/></graceGrp><note "
        "pname=\"g\" oct=\"2\" dur=\"2\" dots=\"1\"/></layer></staff>\n"
        "<fermata staff=\"2\" startid=\"#o2\" form=\"inv\"/>\n"
        "<fermata staff=\"3\" tstamp=\"4\"/>\n"
        "<tie startid=\"#s0\" endid=\"#x\"/>\n"
        "</measure>\n"
        "<measure>\n"
        "<staff n=\"1\"><layer n=\"1\"><app><lem><note pname=\"f\" oct=\"5\" dur=\"2\" "
        "accid=\"n\"/></lem><rdg><note "
        "pname=\"e\" oct=\"5\" dur=\"2\"/></rdg></app><choice><sic><rest dur=\"4\"/></sic><corr><note "
        "pname=\"f\" "
        "oct=\"5\" dur=\"4\"/></corr></choice></layer></staff>\n"
        "<staff n=\"2\"><layer n=\"1\"><mRest/></layer></staff>\n"
        "<staff n=\"3\"><layer n=\"1\"><note pname=\"c\" oct=\"3\" dur=\"2\" "
        "grace=\"acc\"/><mSpace/></layer></staff>\n"
        "<fermata staff=\"1 2\" tstamp=\"4\"/>\n"
        "</measure>\n"
        "</section>\n"
        "</score></mdiv></body></music>\n"
        "</mei>\n";
    // Without a prefix the text keeps its default namespace declaration and its bare element
    // names.
    if (prefix.empty()) return text;
    // Every element's name takes the prefix, and the namespace is declared for it.
    text = Replaced(Replaced(text, "</", "</" + prefix), "<", "<" + prefix);
    // The two passes above turn "</measure>" into "<mei:/mei:measure>" and the XML declaration
    // into "<mei:?xml". These two replacements restore "</mei:measure>" and "<?xml". Attributes
    // such as xml:id are untouched, since only '<' is rewritten.
    text = Replaced(Replaced(text, "<" + prefix + "/", "</"), "<" + prefix + "?", "<?");
    // The prefix loses its last character, the colon, to name the namespace, so "mei:" declares
    // xmlns:mei. This works only for a prefix that ends in one separator character.
    return Replaced(text, "xmlns=", "xmlns:" + prefix.substr(0, prefix.size() - 1) + "=");
}

// The whole model without text places is expected to be identical for all four variants, so
// neither the prefix nor the label form may change it. A quarter is 1024, so the 3/4 measures
// reach 3072 and the pickup reaches 1024. A 3:2 triplet eighth is 512·2/3 ≈ 341.33, which gives
// the rounded bounds 1365 and 1707. The organ's program is shown one above midi.instrnum, so 19 is
// written as 20. The third measure has no @n, yet it is numbered 2, after the 1 before it.
const char* const kModel =
    "offsets hold 1\n"
    "part Soprano |  | 0 0 1-1\n"
    "part Organ |  | 20 0 2-3\n"
    "staff 1 Soprano\nstaff 2 Organ (1)\nstaff 3 Organ (2)\n"
    "measure 1 0\nmeasure 2 1\nmeasure 3 2\n"
    // F sharp by the key, tied by a <tie> of the next measure; a chord with a written sharp.
    "entry 1 1 0 v1 0-1024 pc64 tie0>64 0000 \n"
    "entry 1 2 0 v1 0-1024 pc514 tie0>0 0000 \n"
    "entry 1 3 0 v2 0-1024 pc0 tie0>0 0100 \n"
    // A dotted eighth and a sixteenth in a beam, a triplet, a tie, a fermata attribute.
    "entry 2 1 0 v1 0-768 pc128 tie0>0 0000 \n"
    "entry 2 1 0 v1 768-1024 pc512 tie0>0 0000 \n"
    "entry 2 1 0 v1 1024-1365 pc2048 tie0>0 0000 \n"
    "entry 2 1 0 v1 1365-1707 pc1 tie0>0 0000 \n"
    "entry 2 1 0 v1 1707-2048 pc4 tie0>4 0000 \n"
    "entry 2 1 0 v1 2048-3072 pc4 tie4>0 0000 U\n"
    // A second layer after a space, its fermata an inverted control event by id.
    "entry 2 2 0 v1 0-3072 pc4 tie0>0 0000 \n"
    "entry 2 2 1 v3 1024-3072 pc2048 tie0>0 0000 u\n"
    "entry 2 3 0 v2 0-0 pc1 tie0>0 1000 \n"
    "entry 2 3 0 v2 0-3072 pc128 tie0>0 0000 \n"
    // The lemma and the correction, a natural written and carried; a measure rest.
    "entry 3 1 0 v1 0-2048 pc32 tie0>0 0000 \n"
    "entry 3 1 0 v1 2048-3072 pc32 tie0>0 0000 \n"
    "entry 3 2 0 v1 0-3072 pc0 tie0>0 0100 \n"
    "entry 3 3 0 v2 0-0 pc1 tie0>0 1000 \n"
    // Fermatas by time stamp at the end of the measure hold on the barline.
    "barline 2 3-3 2 3072 U\n"
    "barline 3 1-1 2 3072 U\n"
    "barline 3 2-2 2 3072 U\n"
    "reach 1 1-1 1024\nreach 1 2-3 1024\nreach 2 1-1 3072\nreach 2 2-3 3072\nreach 3 1-1 3072\nreach 3 2-3 "
    "3072\n";

}  // namespace

TEST(MeiImport, StaffGroupsLayersAndFermatasOfEveryKindWithOrWithoutAPrefix) {
    // Both prefix forms are run against both label forms, four imports in all.
    for (const std::string prefix : {"", "mei:"}) {
        for (const bool labelElement : {true, false}) {
            const std::string text = Score(prefix, labelElement);
            const Imported imported = Import(text);
            ASSERT_TRUE(imported.result.ok) << prefix << ": " << imported.result.error;
            // No warning is expected, even though the <tie> ends at "#x", which no element
            // carries.
            EXPECT_EQ(imported.result.warnings, std::vector<std::string>{});
            EXPECT_EQ(model_test::DescribeModel(imported.model, false), kModel) << prefix << labelElement;
            // Each measure's line is its <measure>'s; each entry stands at its element.
            for (int measure = 1; measure <= 3; ++measure) {
                // A staff's position is its measure's element: the compared length of prefix plus
                // 8 covers exactly "<" and "measure".
                const TextPosition at = imported.result.positions.Of(measure, 3);
                EXPECT_EQ(
                    text.compare(static_cast<size_t>(at.offset), prefix.size() + 8, "<" + prefix + "measure"),
                    0);
            }
            EXPECT_EQ(imported.result.positions.Of(2, 1).line, labelElement ? 21 : 20);
            // Each entry's textAt must land on the '<' that opens its element.
            for (const ModelEntry& entry : imported.model.entries)
                EXPECT_EQ(text[entry.textAt], '<') << entry.textAt;
            // The second entry is the chord of staff 2 in the first measure; its place is the
            // <chord> element, not one of its notes.
            EXPECT_EQ(
                text.compare(imported.model.entries[1].textAt, prefix.size() + 6, "<" + prefix + "chord"), 0);
            // The group's staves are named by the group's label with their number within it.
            EXPECT_EQ(StaffName(imported.document, 2), "Organ (1)");
            EXPECT_EQ(Regions(imported.document), std::vector<std::string>{"1-3:0 |"});
        }
    }
}

// A group becomes one part under a brace, or under a bracket with bar.thru whose staves carry no
// labels of their own. Otherwise each staff is its own part, named by its own label.
TEST(MeiImport, StaffGroupsAreOnePartWhenTheyStandForOneInstrument) {
    struct Case {
        const char* groups;
        const char* parts;  // each part's name and staves
    };
    // An unnamed part is written with a leading space, so two unnamed parts join as " 1-1,  2-2"
    // with two spaces.
    const Case cases[] = {
        {"<staffGrp symbol=\"brace\"><staffDef n=\"1\"/><staffDef n=\"2\"/></staffGrp>", " 1-2"},
        {"<staffGrp symbol=\"brace\" label=\"Harp\"><staffDef n=\"1\"/><staffDef n=\"2\"/><staffDef "
         "n=\"3\"/></staffGrp>",
         "Harp 1-3"},
        {"<staffGrp symbol=\"bracket\" bar.thru=\"true\" label=\"Violins\"><staffDef n=\"1\"/><staffDef "
         "n=\"2\"/></staffGrp>",
         "Violins 1-2"},
        {"<staffGrp symbol=\"bracket\" bar.thru=\"true\" label=\"Choir\"><staffDef n=\"1\" "
         "label=\"S\"/><staffDef "
         "n=\"2\" label=\"A\"/></staffGrp>",
         "S 1-1, A 2-2"},
        {"<staffGrp><staffDef n=\"1\" label=\"Flute\"/><staffGrp "
         "symbol=\"brace\"><label>Piano</label><staffDef "
         "n=\"2\"/><staffDef n=\"3\"/></staffGrp><staffDef n=\"4\"><label>Bass</label></staffDef></staffGrp>",
         "Flute 1-1, Piano 2-3, Bass 4-4"},
        {"<staffGrp symbol=\"bracket\"><staffDef n=\"1\"/><staffDef n=\"2\"/></staffGrp>", " 1-1,  2-2"},
    };
    for (const Case& c : cases) {
        // The groups stand directly in the <scoreDef>, with no namespace, no header and one empty
        // measure, so only the groups decide the parts.
        const Imported imported =
            Import(std::string("<mei><music><body><mdiv><score><scoreDef>") + c.groups +
                   "</scoreDef><section><measure/></section></score></mdiv></body></music></mei>");
        ASSERT_TRUE(imported.result.ok) << c.groups << ": " << imported.result.error;
        std::string parts;
        for (const ModelPart& part : imported.model.parts)
            parts += (parts.empty() ? "" : ", ") + part.name + " " + std::to_string(part.firstStaff) + "-" +
                     std::to_string(part.lastStaff);
        EXPECT_EQ(parts, c.parts) << c.groups;
    }
}

// Each malformed or non-score input must fail with exactly the expected single error string.
TEST(MeiImport, BadInputGivesOneLineErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The first error counts lines from 1, and the empty text has no element at all to name.
    const Case cases[] = {
        {"<mei><music>\n<score></music></mei>",
         "malformed XML at line 2, column 10: Start-end tags mismatch"},
        {"<score-partwise/>", "not MEI: the document is <score-partwise>, not <mei>"},
        {"", "not MEI: no XML element"},
        {"<mei><meiHead/></mei>", "the MEI file holds no score (<score>)"},
        {"<mei><music><body><mdiv><score><section/></score></mdiv></body></music></mei>",
         "the score has no staff definitions (<scoreDef>)"},
        {"<mei><music><body><mdiv><score><scoreDef/></score></mdiv></body></music></mei>",
         "the score defines no staves (no <staffDef> in its <scoreDef>)"},
    };
    // A failed import is checked only for its flag and its error text; nothing is asserted about
    // the document.
    for (const Case& c : cases) {
        const Imported imported = Import(c.text);
        EXPECT_FALSE(imported.result.ok) << c.text;
        EXPECT_EQ(imported.result.error, c.error) << c.text;
    }
    // What the score does not define is passed by with a warning.
    const Imported passed = Import(
        "<mei><music><body><mdiv><score><scoreDef><staffGrp><staffDef "
        "n=\"1\"/></staffGrp></scoreDef><section>"
        "<measure><staff n=\"9\"><layer><note dur=\"4\" pname=\"c\" oct=\"4\"/></layer></staff><staff "
        "n=\"1\"><layer><note pname=\"c\" oct=\"4\"/></layer></staff><fermata tstamp=\"1\"/></measure>"
        "</section></score></mdiv><mdiv><score/></mdiv></body></music></mei>");
    // The import succeeds despite an undefined staff, a note without a duration, a fermata without
    // a staff and a second score.
    ASSERT_TRUE(passed.result.ok) << passed.result.error;
    // The expected order puts the warning about the number of scores first, then the measure's
    // warnings in document order: the undefined staff 9, then staff 1's note without a duration,
    // then the fermata that has a time stamp but no staff.
    EXPECT_EQ(
        passed.result.warnings,
        (std::vector<std::string>{"the file holds 2 scores: only the first is checked",
                                  "measure 1: the music of staff \"9\", which no staff definition names, is "
                                  "passed by",
                                  "measure 1: a note without a duration (@dur) is read as taking no time",
                                  "measure 1: a fermata without a time stamp and a staff is passed by"}));
}

// The insertion goes after the tag's last attribute and before any whitespace and the closing '>'
// or "/>". 'U' writes "above" and 'u' writes "below".
TEST(MeiFermata, GoesIntoTheStartTagOnceAndNeverPastTheText) {
    struct Case {
        const char* tag;
        char glyph;
        const char* written;  // "" when nothing can be written there
    };
    // Quoted '>' and "/>" inside attribute values are stepped over. Nothing is written for a tag
    // that already has a fermata, for <space>, or for an unterminated, unquoted or '<'-less tag.
    const Case cases[] = {
        {"<note pname=\"c\" oct=\"4\" dur=\"4\"/>", 'U',
         "<note pname=\"c\" oct=\"4\" dur=\"4\" fermata=\"above\"/>"},
        {"<note pname=\"c\" />", 'U', "<note pname=\"c\" fermata=\"above\" />"},
        {"<rest dur='4'>", 'u', "<rest dur='4' fermata=\"below\">"},
        {"<mei:chord\n  dur=\"2\"\n  stem.dir=\"up\">", 'U',
         "<mei:chord\n  dur=\"2\"\n  stem.dir=\"up\" fermata=\"above\">"},
        {"<mRest/>", 'U', "<mRest fermata=\"above\"/>"},
        {"<note label=\"a>b\" n=\"/>\"/>", 'U', "<note label=\"a>b\" n=\"/>\" fermata=\"above\"/>"},
        {"<note fermata=\"below\"/>", 'U', ""},
        {"<space dur=\"4\"/>", 'U', ""},
        {"<note dur=\"4", 'U', ""},
        {"<note dur=4/>", 'U', ""},
        {"<note", 'U', ""},
        {"note/>", 'U', ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.tag;
        const std::optional<TextInsertion> insertion = MeiFermataInsertion(text, 0, c.glyph);
        // An empty expected text marks the cases where no insertion may be offered.
        EXPECT_EQ(insertion.has_value(), c.written[0] != 0) << c.tag;
        if (insertion) {
            EXPECT_EQ(ApplyInsertions(text, {*insertion}), c.written) << c.tag;
        }
    }
    // An offset at the end of the text or beyond it yields no insertion.
    EXPECT_FALSE(MeiFermataInsertion("<note/>", 7, 'U'));
    EXPECT_FALSE(MeiFermataInsertion("<note/>", 99, 'U'));
}
