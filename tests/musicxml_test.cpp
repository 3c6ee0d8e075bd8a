// The MusicXML importer: each import rule on a small score, archives, and bad input.
#include "host/musicxml/musicxml.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/model/measure_numbers.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;

namespace {

// Every inline score is named score.musicxml because the name's extension decides how the bytes
// are read: the same XML named a.mxl is refused as "not a zip file" in BadInputGivesOneLineErrors.
ScoreImport Import(const std::string& xml, HostDocument& document, const ImportOptions& options = {}) {
    return ImportMusicXmlBytes(xml, "score.musicxml", document, options);
}

// One part "Solo" whose measures are given.
std::string Solo(const std::vector<std::string>& measures, const std::string& attributes = "") {
    // Measures are numbered from 1 in order, so measure i of the vector becomes document measure i
    // + 1.
    std::string part = "<part id=\"P1\">";
    for (size_t i = 0; i < measures.size(); ++i) {
        part += "<measure number=\"" + std::to_string(i + 1) + "\">";
        // Only the first measure gets an attributes block. Divisions 1 makes a duration of 1 one
        // quarter, which the expectations show as 1024. Extra attributes such as staves go after
        // divisions in the same block.
        if (i == 0) part += "<attributes><divisions>1</divisions>" + attributes + "</attributes>";
        part += measures[i] + "</measure>";
    }
    return Partwise({{"P1", "Solo"}}, part + "</part>");
}

// A missing cell gives a reference to a static empty vector rather than null, so callers can loop
// over it, or check it with size or at, without testing for absence first.
const std::vector<EXENTRY>& Entries(HostDocument& document, int16_t staff, int16_t measure, int16_t layer) {
    static const std::vector<EXENTRY> none;
    const CellLayer* cell = document.FindCellLayer(staff, measure, layer);
    return cell ? cell->entries : none;
}

// An entry as "position/duration:displacements" ("rest" for a rest).
std::string Describe(const EXENTRY& entry) {
    // Unary plus promotes narrow integer fields to int, so to_string and gtest print them as
    // numbers even when the fields are character-sized.
    std::string text = std::to_string(+entry.position) + "/" + std::to_string(+entry.duration) + ":";
    const int count = entry.noteCount;
    if (count == 0) return text + "rest";
    // A chord lists one displacement per note in stored order, joined by commas. For example, C4,
    // E4 and G4 read "0,2,4".
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(+entry.notes[i].displacement);
    return text;
}

// Gives an empty string both for a missing cell and for a cell with no entries. The padding tests
// rely on this to check empty measures.
std::string Layer(HostDocument& document, int16_t staff, int16_t measure, int16_t layer) {
    std::string text;
    for (const EXENTRY& entry : Entries(document, staff, measure, layer))
        text += (text.empty() ? "" : " ") + Describe(entry);
    return text;
}

}  // namespace

// Durations scale by 1024 per division here. C4 with duration 2 spans 0/2048. The two <chord/>
// notes join it rather than advancing time, so the rest starts at 2048 and D5 starts at 2048 +
// 1024 = 3072.
TEST(MusicxmlImport, ChordNotesJoinThePreviousEntryAndRestsAreRestEntries) {
    HostDocument document;
    const ScoreImport result = Import(Solo({Note(2, "C4") + Note(2, "E4", "<chord/>") +
                                            Note(2, "G4", "<chord/>") + Note(1, "rest") + Note(1, "D5")}),
                                      document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(Layer(document, 1, 1, 0), "0/2048:0,2,4 2048/1024:rest 3072/1024:8");
    const EXENTRY& chord = Entries(document, 1, 1, 0)[0];
    // The note entry carries ENTRY_NOTE, and the rest entry at index 1 has it clear. That flag,
    // together with noteCount 0, is what marks a rest.
    EXPECT_EQ(+chord.flags & ENTRY_NOTE, ENTRY_NOTE);
    EXPECT_EQ(+Entries(document, 1, 1, 0)[1].flags & ENTRY_NOTE, 0u);
    EXPECT_TRUE(result.warnings.empty());
}

// With 3 divisions per quarter, C4 (3) spans 0–1024 and the grace note sits at 1024 with duration
// 0. The cue note (1 division) lasts 1024/3 = 341, truncated. After the forward of 2, F4 starts at
// six divisions, which is 2048. That is not 1024 + 341 + 682 = 2047, so positions are not the sum
// of rounded durations.
TEST(MusicxmlImport, PositionsComeFromDivisionsBackupAndForward) {
    HostDocument document;
    // Three divisions per quarter; grace notes take no time, cue notes do.
    const std::string measure =
        Note(3, "C4") + "<note><grace/><pitch><step>D</step><octave>4</octave></pitch></note>" +
        Note(1, "E4", "<cue/>") + "<forward><duration>2</duration></forward>" + Note(6, "F4") +
        "<backup><duration>9</duration></backup>" + Note(3, "G4", "<voice>2</voice>");
    std::string xml = Solo({measure});
    // The length 24 is the length of "<divisions>1</divisions>", so only that element is swapped
    // for the 3-division one.
    xml.replace(xml.find("<divisions>1</divisions>"), 24, "<divisions>3</divisions>");
    ASSERT_TRUE(Import(xml, document).ok);
    // Displacements count diatonic steps up from C4: D4 is 1, E4 is 2, F4 is 3, G4 is 4.
    EXPECT_EQ(Layer(document, 1, 1, 0), "0/1024:0 1024/0:1 1024/341:2 2048/2048:3");
    // The time reached is 3 + 0 + 1 + 2 + 6 = 12 divisions. Backing up 9 leaves 3 divisions, which
    // is 1024, so voice 2's G4 starts there in layer 1.
    EXPECT_EQ(Layer(document, 1, 1, 1), "1024/1024:4");
}

TEST(MusicxmlImport, VoicesTakeLayersInOrderOfFirstAppearanceInTheMeasureAndAFifthSharesTheFourth) {
    HostDocument document;
    std::string first;
    // Each note is followed by a one-quarter backup, so all five voices start at position 0 of
    // measure 1.
    for (const char* voice : {"3", "1", "7", "2", "9"})
        first += Note(1, "C4", std::string("<voice>") + voice + "</voice>") +
                 "<backup><duration>1</duration></backup>";
    const std::string second = Note(1, "D4", "<voice>1</voice>") + Note(1, "E4", "<voice>9</voice>");
    const ScoreImport result = Import(Solo({first, second}), document);
    // In measure 1 voices 3, 1, 7 and 2 take layers 0–3 in that order, and voice 9 joins layer 3,
    // which therefore holds two entries at 0. Measure 2 starts its own assignment. There voice 1
    // appears first and takes layer 0, and voice 9 takes layer 1, starting at 1024 after D4.
    ASSERT_TRUE(result.ok);
    std::string trace;
    for (int16_t measure : {1, 2})
        for (int16_t layer = 0; layer < 4; ++layer)
            trace += "m" + std::to_string(measure) + "l" + std::to_string(layer) + "[" +
                     Layer(document, 1, measure, layer) + "] ";
    EXPECT_EQ(trace,
              "m1l0[0/1024:0] m1l1[0/1024:0] m1l2[0/1024:0] m1l3[0/1024:0 0/1024:0] "
              "m2l0[0/1024:1] m2l1[1024/1024:2] m2l2[] m2l3[] ");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"measure 1 of part \"Solo\": staff 1 has more than four "
                                        "voices, voice 9 shares layer 4 with an earlier one"}));
    // Sharing a layer keeps the document at four layers and hides none. The fifth voice is
    // reported only through the warning.
    EXPECT_EQ(+document.maxLayers, 4);
    EXPECT_TRUE(document.hiddenLayers.empty());
}

TEST(MusicxmlImport, TheVoiceWarningCountsVoicesOfOneStaffInOneMeasure) {
    // A voice that crosses to the lower staff once does not count there in later measures;
    // a measure that really has five voices on one staff is warned about, and only it.
    auto voices = [](std::initializer_list<const char*> names) {
        std::string measure;
        for (const char* name : names)
            measure += Note(1, "C3", std::string("<voice>") + name + "</voice><staff>2</staff>") +
                       "<backup><duration>1</duration></backup>";
        return measure;
    };
    const std::string crossing = Note(1, "C4", "<voice>1</voice><staff>2</staff>");
    // Measure 1 has voice 1's single crossing note on staff 2 plus voices 5, 6 and 7. That makes
    // four voices there, so no warning. Measure 3 alone adds voice 1 as a fifth.
    std::string part =
        "<part id=\"P1\"><measure number=\"1\"><attributes><divisions>1</divisions>"
        "<staves>2</staves></attributes>" +
        crossing + "<backup><duration>1</duration></backup>" + voices({"5", "6", "7"}) + "</measure>";
    // Measures 2 and 4 carry only voices 5–8 on staff 2. Voice 1's crossing in measure 1 must not
    // push them past four.
    for (int measure = 2; measure <= 4; ++measure)
        part += "<measure number=\"" + std::to_string(measure) + "\">" +
                (measure == 3 ? voices({"5", "6", "7", "8", "1"}) : voices({"5", "6", "7", "8"})) +
                "</measure>";
    HostDocument document;
    const ScoreImport result = Import(Partwise({{"P1", "Piano"}}, part + "</part>"), document);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"measure 3 of part \"Piano\": staff 2 has more than four "
                                        "voices, voice 1 shares layer 4 with an earlier one"}));
    // In measure 2 voice 5 takes layer 0 alone. C3 on staff 2 shows as -7.
    EXPECT_EQ(Layer(document, 2, 2, 0), "0/1024:-7");
    // Layer 3 of measure 4 holds only voice 8's note. In measure 3 a fifth voice would have put a
    // second entry there.
    EXPECT_EQ(Layer(document, 2, 4, 3), "0/1024:-7");
}

TEST(MusicxmlImport, NamesShowRunsOfWhiteSpaceAsOneSpaceAndWarningsEscapeTheirQuotes) {
    HostDocument document;
    const std::string parts =
        "<part id=\"P1\"><measure number=\"1\"/><measure number=\"2\"/></part>"
        "<part id=\"P2\"><measure number=\"1\"/></part>";
    // P1's name mixes newlines, tabs and a carriage return around its words. P2's name holds
    // quotes and a backslash, which appear unchanged in the staff name but are escaped in the
    // warning text.
    const ScoreImport result = Import(
        Partwise({{"P1", "\n      Violin\n  \t  I\r\n    "}, {"P2", "Cello \"solo\" \\ tutti"}}, parts),
        document);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(StaffName(document, 1), "Violin I");
    EXPECT_EQ(StaffName(document, 2), "Cello \"solo\" \\ tutti");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{
                  "part \"Cello \\\"solo\\\" \\\\ tutti\" has 1 measures, padded with empty measures to 2"}));
}

TEST(MusicxmlImport, MultiStaffPartsTakeConsecutiveStavesAndNumberedNames) {
    HostDocument document;
    const std::string parts =
        "<part id=\"P1\"><measure number=\"1\">" + Note(1) +
        "</measure></part>"
        "<part id=\"P2\"><measure number=\"1\"><attributes><staves>2</staves></attributes>" +
        Note(1, "C4", "<staff>2</staff>") + "<backup><duration>1</duration></backup>" +
        Note(1, "C5", "<staff>1</staff>") +
        "<direction><direction-type><words>dolce</words></direction-type><staff>2</staff></direction></"
        "measure></part>"
        "<part id=\"P3\"><measure number=\"1\">" +
        Note(1) +
        "</measure></part>"
        "<part id=\"P4\"><measure number=\"1\">" +
        Note(1) + "</measure></part>";
    // The part-list gives P4 before P3, yet staff 4 gets P3's blank name and staff 5 gets P4's
    // name. Staves therefore follow the order of the <part> elements, while names are matched by
    // id.
    ASSERT_TRUE(
        Import(Partwise({{"P1", "Flute"}, {"P2", "Piano"}, {"P4", "Solo ^ Tutti"}, {"P3", " "}}, parts),
               document)
            .ok);
    ASSERT_EQ(document.StaffCount(), 5);
    std::vector<std::string> names;
    for (int16_t slot = 1; slot <= 5; ++slot) {
        // Every staff sits in the slot of the same number, from 1 to 5.
        EXPECT_EQ(document.SlotToStaff(slot), slot);
        names.push_back(StaffName(document, slot));
    }
    // A multi-staff part numbers its names "(1)" and "(2)". A name that is only white space
    // becomes "Staff" plus the staff number. A caret in a name is doubled.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Flute", "Piano (1)", "Piano (2)", "Staff 4", "Solo ^^ Tutti"}));
    // The note marked <staff>2</staff> lands on staff 3, the piano's second staff, at displacement
    // 0. The C5 marked <staff>1</staff> lands on staff 2 with displacement 7.
    EXPECT_EQ(Layer(document, 3, 1, 0), "0/1024:0");
    EXPECT_EQ(Layer(document, 2, 1, 0), "0/1024:7");
    // The direction's own <staff>2</staff> places the "dolce" text on staff 3. Words are set in
    // the text font, Times.
    EXPECT_EQ(Expressions(document, 1), (std::vector<std::string>{"3:^fontTxt(Times)dolce"}));
}

TEST(MusicxmlImport, NoteFermatasAreArticulationsInTheMusicFont) {
    struct Case {
        std::string fermata;
        std::string font;
        std::string expected;
    };
    // A fermata with no type and an "upright" one both give "U", and the element's text ("angled")
    // does not change that. "inverted" gives "u". The chosen music font name is passed through
    // unchanged.
    const Case cases[] = {
        {"<fermata/>", "Maestro", "Maestro:U"},
        {"<fermata type=\"upright\">angled</fermata>", "Maestro", "Maestro:U"},
        {"<fermata type=\"inverted\"/>", "Maestro", "Maestro:u"},
        {"<fermata type=\"inverted\"/>", "Broadway Copyist", "Broadway Copyist:u"},
        {"<fermata/>", "Jazz", "Jazz:U"},
    };
    for (const Case& c : cases) {
        HostDocument document;
        ImportOptions options;
        options.musicFont = c.font;
        ASSERT_TRUE(
            Import(Solo({Note(1, "C4", "<notations>" + c.fermata + "</notations>")}), document, options).ok);
        // Uses at(0) so that a missing entry fails the test instead of reading past the vector.
        const EXENTRY& entry = Entries(document, 1, 1, 0).at(0);
        EXPECT_EQ(+entry.flags & ENTRY_ARTICULATIONS, ENTRY_ARTICULATIONS) << c.fermata;
        EXPECT_EQ(Articulations(document, entry.entryNumber), (std::vector<std::string>{c.expected}))
            << c.fermata;
    }
}

TEST(MusicxmlImport, OtherMarksAreArticulationsThatDrawNoFermata) {
    HostDocument document;
    // The first note's marks and the chord note's fermata all attach to the single chord entry.
    // The trailing Note(1) is a separate second entry.
    ASSERT_TRUE(Import(Solo({Note(1, "C4",
                                  "<notations><articulations><accent/><staccato/><tenuto/></articulations>"
                                  "<fermata/></notations>") +
                             Note(1, "E4", "<chord/><notations><fermata/></notations>") + Note(1)}),
                       document)
                    .ok);
    const auto& entries = Entries(document, 1, 1, 0);
    ASSERT_EQ(entries.size(), 2u);
    // Marks keep their source order: accent, staccato, tenuto, then fermata. The chord note's
    // second fermata adds no second "U".
    EXPECT_EQ(Articulations(document, entries[0].entryNumber),
              (std::vector<std::string>{"Maestro:>", "Maestro:.", "Maestro:-", "Maestro:U"}));
    // The note after the chord carries none of the chord's marks.
    EXPECT_EQ(+entries[1].flags & ENTRY_ARTICULATIONS, 0u);
}

TEST(MusicxmlImport, BarlineFermataGivesEveryStaffOfItsPartATextExpression) {
    HostDocument document;
    // Organ has two staves and a right barline with an inverted fermata in measure 2. Voice has a
    // barline without a fermata, which must add nothing.
    const std::string parts =
        "<part id=\"P1\"><measure number=\"1\"><attributes><staves>2</staves></attributes>" + Note(1) +
        "</measure><measure number=\"2\">" + Note(1) +
        "<barline location=\"right\"><fermata type=\"inverted\"/></barline></measure></part>"
        "<part id=\"P2\"><measure number=\"1\">" +
        Note(1) + "</measure><measure number=\"2\">" + Note(1) +
        "<barline location=\"right\"/></measure></part>";
    ImportOptions options;
    options.musicFont = "Maestro Wide";
    ASSERT_TRUE(Import(Partwise({{"P1", "Organ"}, {"P2", "Voice"}}, parts), document, options).ok);
    // Measure 1 has no barline fermata, so it gets no expressions at all.
    EXPECT_TRUE(Expressions(document, 1).empty());
    // Both Organ staves, 1 and 2, get the inverted fermata "u" as a music-font text expression in
    // measure 2. Nothing is added for Voice's staff 3.
    EXPECT_EQ(Expressions(document, 2),
              (std::vector<std::string>{"1:^fontMus(Maestro Wide)u", "2:^fontMus(Maestro Wide)u"}));
}

TEST(MusicxmlImport, WordsAndDynamicsAreTextExpressionsThatDrawNoFermata) {
    HostDocument document;
    // The first direction writes "U" in a font family named Maestro, yet it stays plain text in
    // Times and is not turned into a fermata. Of "Garamond, serif" only the first family is kept.
    const std::string directions =
        "<direction><direction-type><words font-family=\"Maestro\">U</words></direction-type></direction>"
        "<direction><direction-type><words font-family=\"Garamond, serif\">a ^ "
        "b</words></direction-type></direction>"
        "<direction><direction-type><dynamics><mf/></dynamics></direction-type></direction>";
    ASSERT_TRUE(Import(Solo({directions + Note(1)}), document).ok);
    // Dynamics use the music font (the default Maestro here), and the caret in "a ^ b" is doubled
    // like the one in part names.
    EXPECT_EQ(Expressions(document, 1),
              (std::vector<std::string>{"1:^fontTxt(Times)U", "1:^fontTxt(Garamond)a ^^ b",
                                        "1:^fontMus(Maestro)mf"}));
}

TEST(MusicxmlMeasureNumbers, SplitsPrefixIntegerAndSuffix) {
    struct Case {
        const char* text;
        bool hasNumber;
        const char* prefix;
        int value;
        const char* suffix;
    };
    // Surrounding spaces are trimmed ("␠7␠" gives 7). A hyphen stays in the prefix, so "A-2" has
    // value 2 rather than -2. Text with no digits, empty text and "99999" all report no number.
    const Case cases[] = {
        {"12", true, "", 12, ""},  {"12a", true, "", 12, "a"}, {"X3b", true, "X", 3, "b"},
        {" 7 ", true, "", 7, ""},  {"0", true, "", 0, ""},     {"A-2", true, "A-", 2, ""},
        {"abc", false, "", 0, ""}, {"", false, "", 0, ""},     {"99999", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        const MeasureNumberText number = ParseMeasureNumber(c.text);
        EXPECT_EQ(number.hasNumber, c.hasNumber) << c.text;
        if (!c.hasNumber) continue;
        EXPECT_EQ(number.prefix, c.prefix) << c.text;
        EXPECT_EQ(number.value, c.value) << c.text;
        EXPECT_EQ(number.suffix, c.suffix) << c.text;
    }
}

TEST(MusicxmlMeasureNumbers, RunsThatCountUpFormRegionsAndNumberlessMeasuresStayOutside) {
    HostDocument document;
    std::vector<std::string> warnings;
    // The index in this list is the measure number minus one. Measure 8 has an empty number.
    AddMeasureNumberRegions(document, {"0", "1", "2", "2a", "3", "A1", "A2", "", "7", "8", "1"}, warnings);
    // A region continues only while the prefix and suffix stay the same and the value rises by
    // exactly one. So "2a" starts region 4, and "3" cannot join it and starts region 5. The empty
    // number leaves measure 8 out of every region. "1" after "8" restarts at measure 11.
    EXPECT_EQ(Regions(document), (std::vector<std::string>{"1-3:0 |", "4-4:2 |a", "5-5:3 |", "6-7:1 A|",
                                                           "9-10:7 |", "11-11:1 |"}));
    EXPECT_TRUE(warnings.empty());
}

TEST(MusicxmlMeasureNumbers, ComeFromTheMeasuresNumberAttributes) {
    HostDocument document;
    std::string part = "<part id=\"P1\">";
    for (const char* number : {"0", "1", "2", "X", "3"})
        part += std::string("<measure number=\"") + number + "\">" + Note(1) + "</measure>";
    ASSERT_TRUE(Import(Partwise({{"P1", "Solo"}}, part + "</part>"), document).ok);
    // Measure 4's "X" has no digits, so it falls outside every region. "3" after it starts a new
    // region at measure 5 instead of extending 1–3.
    EXPECT_EQ(Regions(document), (std::vector<std::string>{"1-3:0 |", "5-5:3 |"}));
}

TEST(MusicxmlImport, ShorterPartsArePaddedWithAWarning) {
    HostDocument document;
    const std::string parts = "<part id=\"P1\"><measure number=\"1\">" + Note(1) +
                              "</measure><measure number=\"2\">" + Note(1) +
                              "</measure><measure number=\"3\">" + Note(1) + "</measure></part>" +
                              "<part id=\"P2\"><measure number=\"1\">" + Note(1) + "</measure></part>";
    const ScoreImport result = Import(Partwise({{"P1", "Violin"}, {"P2", "Cello"}}, parts), document);
    ASSERT_TRUE(result.ok);
    // The score takes the longest part's length, 3. Cello's missing measures exist but hold no
    // entries.
    EXPECT_EQ(+document.MeasureCount(), 3);
    EXPECT_EQ(Layer(document, 2, 3, 0), "");
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"part \"Cello\" has 1 measures, padded with empty measures to 3"}));
    // Numbers come from Violin's 1, 2, 3, so a single region covers all three measures.
    EXPECT_EQ(Regions(document), (std::vector<std::string>{"1-3:1 |"}));
}

// A measure's number comes from the first part that has the measure: a longer later part
// numbers only the measures the earlier ones lack.
TEST(MusicxmlMeasureNumbers, ComeFromTheFirstPartThatHasTheMeasure) {
    HostDocument document;
    auto part = [](const char* id, std::vector<const char*> numbers) {
        std::string text = std::string("<part id=\"") + id + "\">";
        for (const char* number : numbers)
            text += std::string("<measure number=\"") + number + "\">" + Note(1) + "</measure>";
        return text + "</part>";
    };
    const std::string parts =
        part("P1", {"1", "2"}) + part("P2", {"20", "21", "22"}) + part("P3", {"30", "31", "32", "33", "34"});
    ASSERT_TRUE(Import(Partwise({{"P1", "A"}, {"P2", "B"}, {"P3", "C"}}, parts), document).ok);
    // Measures 1–2 take P1's numbers. Measure 3 takes P2's third number, 22. Measures 4–5 take
    // P3's 33 and 34, since only P3 reaches them.
    EXPECT_EQ(Regions(document), (std::vector<std::string>{"1-2:1 |", "3-3:22 |", "4-5:33 |"}));
}

TEST(MusicxmlImport, TimewiseScoresAreTakenInPartwiseOrder) {
    const std::string partwise = Partwise(
        {{"P1", "Oboe"}, {"P2", "Horn"}},
        "<part id=\"P1\"><measure number=\"1\">" + Note(1, "A4", "<notations><fermata/></notations>") +
            "</measure><measure number=\"2\">" + Note(2, "B4") +
            "</measure></part>"
            "<part id=\"P2\"><measure number=\"1\">" +
            Note(1, "C4") + "</measure><measure number=\"2\">" + Note(2, "D4") +
            "<barline><fermata/></barline></measure></part>");
    const std::string timewise =
        "<score-timewise version=\"4.0\"><part-list><score-part "
        "id=\"P1\"><part-name>Oboe</part-name></score-part>"
        "<score-part id=\"P2\"><part-name>Horn</part-name></score-part></part-list>"
        "<measure number=\"1\"><part id=\"P1\">" +
        Note(1, "A4", "<notations><fermata/></notations>") + "</part><part id=\"P2\">" + Note(1, "C4") +
        "</part></measure>"
        "<measure number=\"2\"><part id=\"P1\">" +
        Note(2, "B4") + "</part><part id=\"P2\">" + Note(2, "D4") +
        "<barline><fermata/></barline></part></measure></score-timewise>";
    // Builds one line from each staff's name, its layer-0 entries with their articulations for
    // every measure, the measure-2 expressions and the regions. A failed import is prefixed with
    // its error, so the two forms can only match with the same outcome.
    auto summary = [](const std::string& xml) {
        HostDocument document;
        const ScoreImport result = ImportMusicXmlBytes(xml, "x.xml", document);
        std::string text = result.ok ? "" : "failed: " + result.error;
        for (int16_t staff = 1; staff <= document.StaffCount(); ++staff) {
            text += StaffName(document, staff) + ";";
            for (int16_t measure = 1; measure <= document.MeasureCount(); ++measure) {
                text += " " + Layer(document, staff, measure, 0);
                for (const EXENTRY& entry : Entries(document, staff, measure, 0))
                    for (const std::string& mark : Articulations(document, entry.entryNumber))
                        text += "+" + mark;
            }
            text += "|";
        }
        for (const std::string& expression : Expressions(document, 2)) text += expression + ";";
        for (const std::string& region : Regions(document)) text += region;
        return text;
    };
    EXPECT_EQ(summary(timewise), summary(partwise));
    // With no musicFont option the fermata uses Maestro. Horn's barline fermata becomes an upright
    // "U" expression on staff 2 of measure 2.
    EXPECT_EQ(summary(timewise),
              "Oboe; 0/1024:5+Maestro:U 0/2048:6|Horn; 0/1024:0 0/2048:1|2:^fontMus(Maestro)U;1-2:1 |");
}

TEST(MusicxmlImport, ArchivesTakeTheContainersRootfileOrElseTheFirstScore) {
    const std::string score = Solo({Note(1)});
    const std::string other = Partwise({{"P1", "Other"}}, "<part id=\"P1\"><measure number=\"1\"/></part>");
    const std::string container =
        "<container><rootfiles><rootfile full-path=\"cover.pdf\" media-type=\"application/pdf\"/>"
        "<rootfile full-path=\"scores/main.musicxml\"/></rootfiles></container>";
    struct Case {
        std::vector<std::pair<std::string, std::string>> entries;
        std::string expected;  // the first staff's name, or the error
    };
    // The first case has a container whose PDF rootfile is passed over for scores/main.musicxml.
    // The second has no container, so META-INF/extra.xml is skipped and a/score.xml, the first
    // score, wins over b.musicxml. The third has a container naming an absent file, which is an
    // error even though other.xml exists. The fourth has no candidate at all.
    const Case cases[] = {
        {{{"META-INF/container.xml", container}, {"other.xml", other}, {"scores/main.musicxml", score}},
         "Solo"},
        {{{"mimetype", "application/musicxml"},
          {"META-INF/extra.xml", other},
          {"a/score.xml", score},
          {"b.musicxml", other}},
         "Solo"},
        {{{"META-INF/container.xml", container}, {"other.xml", other}},
         "no score in the archive: META-INF/container.xml names scores/main.musicxml, which it lacks"},
        {{{"readme.txt", "hello"}},
         "no score in the archive (no rootfile in META-INF/container.xml, no .musicxml or .xml file)"},
    };
    for (const Case& c : cases) {
        HostDocument document;
        const ScoreImport result = ImportMusicXmlBytes(Zip(c.entries), "score.mxl", document);
        // Compares the first staff's name on success and the error text otherwise, so each case
        // checks both which file was chosen and how failure is told.
        EXPECT_EQ(result.ok ? StaffName(document, 1) : result.error, c.expected);
    }
}

TEST(MusicxmlImport, ArchivesThatExpandBeyondTheLimitAreRefused) {
    ImportOptions options;
    // Limits the expanded score to 4096 bytes. The 8192-space comment before the root element
    // pushes the entry past that while leaving the score valid.
    options.limits.maxScoreBytes = 4096;
    std::string padding = Solo({Note(1)});
    padding.insert(padding.find("<score-partwise"), "<!--" + std::string(8192, ' ') + "-->");
    HostDocument document;
    const ScoreImport result =
        ImportMusicXmlBytes(Zip({{"score.musicxml", padding}}), "big.mxl", document, options);
    EXPECT_FALSE(result.ok);
    // The entry is refused by the size it would expand to, which equals the whole padded text, and
    // nothing is imported: the document keeps zero staves.
    EXPECT_EQ(result.error, "the archive's entry score.musicxml would expand to " +
                                std::to_string(padding.size()) + " bytes, more than the limit of 4096");
    EXPECT_EQ(document.StaffCount(), 0);
}

TEST(MusicxmlImport, BadInputGivesOneLineErrors) {
    struct Case {
        std::string bytes;
        std::string name;
        std::string error;
    };
    const Case cases[] = {
        {"<score-partwise>\n  <part-list>\n  <part id=\"P1\"></part-lis>\n", "a.xml",
         "malformed XML at line 3, column 19: Start-end tags mismatch"},
        // Line breaks that end names: the place is told in the text as it was read.
        {"<score-partwise\n>\n<part-list\n>\n</part-lis>\n", "a.xml",
         "malformed XML at line 5, column 3: Start-end tags mismatch"},
        {Zip({{"score.musicxml", "<score-partwise\n>\n<part-list\n>\n</part-lis>\n"}}), "a.mxl",
         "malformed XML in score.musicxml at line 5, column 3: Start-end tags mismatch"},
        {"<html><body>hello</body></html>", "a.xml",
         "not MusicXML: the document is <html>, not <score-partwise> or <score-timewise>"},
        {"", "a.musicxml", "not MusicXML: no XML element"},
        {std::string("\x00\x01\x02garbage\xff", 11), "a.musicxml", "not MusicXML: no XML element"},
        {"<score-partwise><part-list/></score-partwise>", "a.xml", "the score has no parts"},
        {"<score-timewise><part-list/><measure number=\"1\"/></score-timewise>", "a.xml",
         "the score has no parts"},
        {"<score-partwise/>", "a.mxl", "not a compressed MusicXML (.mxl) archive: it is not a zip file"},
        {std::string("PK\x03\x04", 4) + "truncated", "a.mxl",
         "not a readable zip archive (Not a zip archive)"},
        {Partwise({{"P1", "Big"}},
                  "<part id=\"P1\"><measure><attributes><staves>99999999999</staves></attributes>"
                  "</measure></part>"),
         "a.xml", "too many staves: more than 1000"},
        {Partwise(
             {{"P1", "Big"}},
             "<part id=\"P1\"><measure><attributes><staves>300</staves></attributes></measure>" +
                 [] {
                     std::string measures;
                     // Starts at 1, so 999 empty measures follow the first one, making the 1000
                     // measures the error reports.
                     for (int i = 1; i < 1000; ++i) measures += "<measure/>";
                     return measures;
                 }() +
                 "</part>"),
         "a.xml", "the score is too large to check: 300 staves of 1000 measures"},
    };
    for (const Case& c : cases) {
        HostDocument document;
        const ScoreImport result = ImportMusicXmlBytes(c.bytes, c.name, document);
        EXPECT_FALSE(result.ok) << c.error;
        EXPECT_EQ(result.error, c.error);
        // Each error must fit on one line, including the XML parser's text.
        EXPECT_EQ(result.error.find('\n'), std::string::npos);
    }
}

TEST(MusicxmlImport, DeepAndStrayMarkupNeitherCrashesNorStopsTheImport) {
    std::string deep;
    // 200000 nested elements before the first note test that deep nesting neither exhausts the
    // stack nor stops the import.
    for (int i = 0; i < 200000; ++i) deep += "<x>";
    for (int i = 0; i < 200000; ++i) deep += "</x>";
    // Also when the tree is given back measure by measure as the score is read.
    for (size_t releaseAbove : {ImportOptions{}.releaseTreeAbove, size_t{0}}) {
        // Runs with the default releaseTreeAbove and with 0, which releases the tree as the score
        // is read.
        ImportOptions options;
        options.releaseTreeAbove = releaseAbove;
        HostDocument document;
        // The first note names staff 5 of a one-staff part and has an empty voice. The pitchless
        // note has a duration of "nan", the backup is negative, and the last note's pitch is not a
        // real one.
        const ScoreImport result = Import(Solo({deep + Note(1, "C4", "<staff>5</staff><voice></voice>") +
                                                "<note><duration>nan</duration></note>" +
                                                "<backup><duration>-7</duration></backup>" + Note(1, "Q99")}),
                                          document, options);
        ASSERT_TRUE(result.ok) << result.error;
        // The pitchless "nan" note becomes an entry of duration 0 at 1024. The -7 backup leaves
        // the time at 1024, so the last note also starts there. Only the staff-5 note produces a
        // warning.
        EXPECT_EQ(Layer(document, 1, 1, 0), "0/1024:0 1024/0:0 1024/1024:112");
        ASSERT_EQ(result.warnings.size(), 1u);
        EXPECT_EQ(result.warnings[0],
                  "measure 1 of part \"Solo\": staff 5 is not one of the part's 1, its first staff is used");
    }
}

TEST(MusicxmlImport, FilesAreReadFromDiskAndTheirProblemsTold) {
    // The file lives in gtest's temporary folder and is removed at the end.
    const std::string path = ::testing::TempDir() + "holdsync_import.musicxml";
    ASSERT_TRUE(WriteFile(path, Solo({Note(1)})));
    HostDocument document;
    EXPECT_TRUE(ImportMusicXmlFile(path, document).ok);
    EXPECT_EQ(StaffName(document, 1), "Solo");

    ImportOptions small;
    // A 16-byte file limit is below the size of any score from Solo, so the same file is refused
    // by size.
    small.limits.maxFileBytes = 16;
    HostDocument other;
    EXPECT_EQ(ImportMusicXmlFile(path, other, small).error, "the file is larger than the limit of 16 bytes");
    // A missing file reports the system's error text after "cannot open the file:".
    EXPECT_EQ(ImportMusicXmlFile(path + ".missing", other).error,
              "cannot open the file: No such file or directory");
    remove(path.c_str());
}

TEST(MusicxmlImport, WhatIsNotARegularFileIsNeverOpened) {
    // Opening a FIFO for reading would wait for a writer for ever.
    const std::string fifo =
        ::testing::TempDir() + "holdsync_import_fifo_" + std::to_string(getpid()) + ".xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    HostDocument document;
    // A FIFO, a device and a folder are each named in the error instead of being read.
    EXPECT_EQ(ImportMusicXmlFile(fifo, document).error, "not a regular file (a FIFO), not read");
    EXPECT_EQ(NonRegularFileError(fifo), "not a regular file (a FIFO), not read");
    remove(fifo.c_str());
    EXPECT_EQ(ImportMusicXmlFile("/dev/null", document).error, "not a regular file (a device), not read");
    EXPECT_EQ(ImportMusicXmlFile(::testing::TempDir(), document).error,
              "not a regular file (a folder), not read");
    // Once the FIFO is removed the path no longer exists, and a missing path is not reported as a
    // non-regular file.
    EXPECT_EQ(NonRegularFileError(fifo), "");
}

// A large score is parsed in its own bytes (forced here): a malformation is still placed in
// the text as it was read, though the parse overwrote the line breaks that end names.
TEST(MusicxmlImport, ALargeScoreTellsTheLineOfAMalformationAsRead) {
    ImportOptions large;
    // releaseTreeAbove 0 forces the large-score path for this small text.
    large.releaseTreeAbove = 0;
    const std::string broken = "<score-partwise\n>\n<part-list\n>\n</part-lis>\n";
    HostDocument document;
    EXPECT_EQ(ImportMusicXmlBytes(broken, "a.xml", document, large).error,
              "malformed XML at line 5, column 3: Start-end tags mismatch");
    EXPECT_EQ(ImportMusicXmlBytes(Zip({{"score.musicxml", broken}}), "a.mxl", document, large).error,
              "malformed XML in score.musicxml at line 5, column 3: Start-end tags mismatch");
    const std::string path = ::testing::TempDir() + "holdsync_broken.musicxml";
    ASSERT_TRUE(WriteFile(path, broken));
    EXPECT_EQ(ImportMusicXmlFile(path, document, large).error,
              "malformed XML at line 5, column 3: Start-end tags mismatch");
    remove(path.c_str());
}
