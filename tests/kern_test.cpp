// The Humdrum **kern importer: spines into staves (the right-most on top) and parts, names,
// measures and their numbers, splits and joins into layers, the notes of every token, the
// interpretations and spines passed by, one error line for bad input, and where a fermata is
// written into a token.
#include "host/kern/kern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/kern/kern_token.h"
#include "tests/model_support.h"
#include "tests/musicxml_support.h"

using namespace musicxml_test;

namespace {

using Imported = model_test::ImportedScore;

Imported Import(const std::string& text) {
    return model_test::ImportText(ImportKernBytes, text, "score.krn");
}

// The line of each measure, staff by staff: "8 8 8 | 9 9 9".
std::string Lines(const Imported& imported) {
    std::string lines;
    for (int measure = 1; measure <= imported.document.MeasureCount(); ++measure) {
        if (measure > 1) lines += " |";
        for (int staff = 1; staff <= imported.document.StaffCount(); ++staff)
            lines += " " + std::to_string(imported.result.positions.Of(measure, staff).line);
    }
    return lines;
}

}  // namespace

TEST(KernImport, SpinesMakeStavesFromTheRightPartsFromTheirNumbersAndMeasuresFromBarlines) {
    // Comments, reference records, a **dynam and a **text spine are passed by; the syllables
    // make the soprano's part sung. A pickup is measure 0, an unnumbered barline follows the
    // last, and a barline of a repeat inside measure 2 opens a part of it without a number.
    const Imported imported = Import(
        "!!!COM: Anonymous\n"
        "!! a global comment\n"
        "**kern\t**kern\t**dynam\t**kern\t**text\n"
        "*staff3\t*staff2\t*\t*staff1\t*\n"
        "*part2\t*part2\t*\t*part1\t*\n"
        "*I\"Piano\t*\t*\t*I'S.\t*\n"
        "*M3/4\t*M3/4\t*\t*M3/4\t*\n"
        "4C\t4c\tp\t4cc\tla\n"
        "=1\t=1\t=1\t=1\t=1\n"
        "2D\t2d\t.\t2dd\tlo\n"
        "!\t!\t!\t!\t!\n"
        "4E\t4e\t.\t4ee\tle\n"
        "=\t=\t=\t=\t=\n"
        "2.F\t2.f\tf\t2.ff;\tlu\n"
        "=:|!\t=:|!\t=:|!\t=:|!\t=:|!\n"
        "4G\t4g\t.\t4gg\tli\n"
        "=3\t=3\t=3\t=3\t=3\n"
        "2.A\t2.a\t.\t2.aa\tly\n"
        "==\t==\t==\t==\t==\n"
        "*-\t*-\t*-\t*-\t*-\n");
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    EXPECT_EQ(imported.result.warnings, std::vector<std::string>{});
    EXPECT_EQ(Lines(imported), " 8 8 8 | 9 9 9 | 13 13 13 | 15 15 15 | 17 17 17");
    EXPECT_EQ(model_test::DescribeModel(imported.model, false),
              "offsets hold 1\n"
              "part S. |  | 0 1 1-1\n"
              "part Piano |  | 0 0 2-3\n"
              "staff 1 S.\nstaff 2 Piano (1)\nstaff 3 Piano (2)\n"
              "measure 1 0\nmeasure 2 1\nmeasure 3 2\nmeasure 4 \nmeasure 5 3\n"
              "entry 1 1 0 v1 0-1024 pc1 tie0>0 0000 \n"
              "entry 2 1 0 v1 0-2048 pc4 tie0>0 0000 \n"
              "entry 2 1 0 v1 2048-3072 pc16 tie0>0 0000 \n"
              "entry 3 1 0 v1 0-3072 pc32 tie0>0 0000 U\n"
              "entry 4 1 0 v1 0-1024 pc128 tie0>0 0000 \n"
              "entry 5 1 0 v1 0-3072 pc512 tie0>0 0000 \n"
              "entry 1 2 0 v1 0-1024 pc1 tie0>0 0000 \n"
              "entry 1 3 0 v2 0-1024 pc1 tie0>0 0000 \n"
              "entry 2 2 0 v1 0-2048 pc4 tie0>0 0000 \n"
              "entry 2 2 0 v1 2048-3072 pc16 tie0>0 0000 \n"
              "entry 2 3 0 v2 0-2048 pc4 tie0>0 0000 \n"
              "entry 2 3 0 v2 2048-3072 pc16 tie0>0 0000 \n"
              "entry 3 2 0 v1 0-3072 pc32 tie0>0 0000 \n"
              "entry 3 3 0 v2 0-3072 pc32 tie0>0 0000 \n"
              "entry 4 2 0 v1 0-1024 pc128 tie0>0 0000 \n"
              "entry 4 3 0 v2 0-1024 pc128 tie0>0 0000 \n"
              "entry 5 2 0 v1 0-3072 pc512 tie0>0 0000 \n"
              "entry 5 3 0 v2 0-3072 pc512 tie0>0 0000 \n"
              "reach 1 1-1 1024\nreach 2 1-1 3072\nreach 3 1-1 3072\nreach 4 1-1 1024\nreach 5 1-1 3072\n"
              "reach 1 2-3 1024\nreach 2 2-3 3072\nreach 3 2-3 3072\nreach 4 2-3 1024\nreach 5 2-3 3072\n");
    // The host's document: the staves' full names, and the numbers as regions.
    EXPECT_EQ(StaffName(imported.document, 1), "S.");
    EXPECT_EQ(StaffName(imported.document, 3), "Piano (2)");
    EXPECT_EQ(Regions(imported.document), (std::vector<std::string>{"1-3:0 |", "5-5:3 |"}));
}

TEST(KernImport, SplitsAndJoinsAreLayersAndEveryTokenIsReadInTime) {
    // The cello splits into two voices and joins again; the flute has a grace note, a chord
    // holding a fermata on one note, dots and triplets; ties run through a measure, and the
    // cello's final barline holds.
    const std::string text =
        "**kern\t**kern\n"
        "*I\"Cello\t*I\"Flute\n"
        "*M4/4\t*M4/4\n"
        "=1\t=1\n"
        "*^\t*\n"
        "2C\t4G\t8qdd\n"
        ".\t.\t4cc 4ee;\n"
        ".\t4A\t4.dd\n"
        "2D;\t4B;\t.\n"
        ".\t.\t8cc\n"
        "*v\t*v\t*\n"
        "=2\t=2\n"
        "[2E\t6g\n"
        ".\t6a\n"
        ".\t6b\n"
        "4E_\t2r\n"
        "4E]\t.\n"
        "==;\t==\n"
        "*-\t*-\n";
    Imported imported = Import(text);
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    EXPECT_EQ(model_test::DescribeModel(imported.model),
              "offsets hold 1\n"
              "part Flute |  | 0 0 1-1\npart Cello |  | 0 0 2-2\n"
              "staff 1 Flute\nstaff 2 Cello\n"
              "measure 1 1\nmeasure 2 2\n"
              "entry 1 1 0 v1 0-0 pc4 tie0>0 1000  @61\n"
              "entry 1 1 0 v1 0-1024 pc17 tie0>0 0000 U @70\n"
              "entry 1 1 0 v1 1024-2560 pc4 tie0>0 0000  @84\n"
              "entry 1 1 0 v1 2560-3072 pc1 tie0>0 0000  @103\n"
              "entry 2 1 0 v1 0-683 pc128 tie0>0 0000  @125\n"
              "entry 2 1 0 v1 683-1365 pc512 tie0>0 0000  @130\n"
              "entry 2 1 0 v1 1365-2048 pc2048 tie0>0 0000  @135\n"
              "entry 2 1 0 v1 2048-4096 pc0 tie0>0 0100  @142\n"
              "entry 1 2 0 v1 0-2048 pc1 tie0>0 0000  @55\n"
              "entry 1 2 0 v1 2048-4096 pc4 tie0>0 0000 U @89\n"
              "entry 1 2 1 v2 0-1024 pc128 tie0>0 0000  @58\n"
              "entry 1 2 1 v2 1024-2048 pc512 tie0>0 0000  @81\n"
              "entry 1 2 1 v2 2048-3072 pc2048 tie0>0 0000 U @93\n"
              "entry 2 2 0 v1 0-2048 pc16 tie0>16 0000  @121\n"
              "entry 2 2 0 v1 2048-3072 pc16 tie16>16 0000  @138\n"
              "entry 2 2 0 v1 3072-4096 pc16 tie16>0 0000  @145\n"
              "barline 2 2-2 2 4096 U\n"
              "reach 1 1-1 3072\nreach 2 1-1 4096\nreach 1 2-2 4096\nreach 2 2-2 4096\n");
    EXPECT_EQ(text.substr(70, 8), "4cc 4ee;");
    // The chord's fermata is one articulation of its entry; the barline's a text expression.
    const CellLayer* chord = imported.document.FindCellLayer(1, 1, 0);
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->entries.size(), 4u);
    EXPECT_EQ(Articulations(imported.document, chord->entries[1].entryNumber),
              std::vector<std::string>{"Maestro:U"});
    EXPECT_EQ(Expressions(imported.document, 2), std::vector<std::string>{"2:^fontMus(Maestro)U"});
}

TEST(KernImport, SpinesOfOneStaffNumberShareItAndInterpretationsChangeWhatFollows) {
    // Two spines of *staff1 are two layers of one staff; the lower staff is written at sounding
    // pitch for an instrument a tone below (*ITrd-1c-2), and its notes are cue-sized from *cue.
    const Imported imported = Import(
        "**kern\t**kern\t**kern\n"
        "*staff2\t*staff1\t*staff1\n"
        "*ITrd-1c-2\t*\t*\n"
        "=1\t=1\t=1\n"
        "4d\t4a\t4cc\n"
        "*cue\t*\t*\n"
        "4ryy\t4rGG\t4dd\n"
        "=2\t=2\t=2\n"
        "2d;\t2a;\t2cc;\n"
        "*-\t*-\t*-\n");
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    EXPECT_EQ(model_test::DescribeModel(imported.model, false),
              "offsets hold 1\n"
              "part  |  | 0 0 1-1\npart  |  | 0 0 2-2\n"
              "staff 1 Staff 1\nstaff 2 Staff 2\n"
              "measure 1 1\nmeasure 2 2\n"
              "entry 1 1 0 v1 0-1024 pc512 tie0>0 0000 \n"
              "entry 1 1 0 v1 1024-2048 pc0 tie0>0 0100 \n"
              "entry 1 1 1 v2 0-1024 pc1 tie0>0 0000 \n"
              "entry 1 1 1 v2 1024-2048 pc4 tie0>0 0000 \n"
              "entry 2 1 0 v1 0-2048 pc512 tie0>0 0000 U\n"
              "entry 2 1 1 v2 0-2048 pc1 tie0>0 0000 U\n"
              "entry 1 2 0 v1 0-1024 pc1 tie0>0 0000 \n"
              "entry 1 2 0 v1 1024-2048 pc0 tie0>0 0111 \n"
              "entry 2 2 0 v1 0-2048 pc1 tie0>0 0001 U\n"
              "reach 1 1-1 2048\nreach 2 1-1 2048\nreach 1 2-2 2048\nreach 2 2-2 2048\n");
}

TEST(KernImport, DurationsAreReciprocalsWithDotsAndRatios) {
    struct Case {
        const char* token;
        int32_t end;  // in the model's units, 1024 to the quarter
    };
    const Case cases[] = {{"4c", 1024},   {"4.c", 1536},  {"4..c", 1792}, {"8c", 512},  {"3c", 1365},
                          {"6c", 683},    {"12c", 341},   {"24c", 171},   {"1c", 4096}, {"0c", 8192},
                          {"00c", 16384}, {"3%2c", 2731}, {"16r", 256},   {"qc", 0},    {"8Qc", 0}};
    for (const Case& c : cases) {
        const Imported imported = Import(std::string("**kern\n") + c.token + "\n*-\n");
        ASSERT_TRUE(imported.result.ok) << c.token << ": " << imported.result.error;
        ASSERT_EQ(imported.model.entries.size(), 1u) << c.token;
        EXPECT_EQ(imported.model.entries[0].end, c.end) << c.token;
    }
    // A y right after a rest's sign hides it, as yy hides any note or rest.
    for (const char* hidden : {"4ry", "4ryy", "4cyy", "4ryX"})
        EXPECT_TRUE(Import(std::string("**kern\n") + hidden + "\n*-\n").model.entries.at(0).invisible)
            << hidden;
    EXPECT_FALSE(Import("**kern\n4c#y\n*-\n").model.entries.at(0).invisible) << "only its sharp is hidden";
}

TEST(KernImport, BadInputGivesOneErrorNamingItsLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"**kern\t**kern\n4c\t4c\t4c\n",
         "line 2: 3 spines where 2 are open: the spine count changed without a split or join"},
        {"**kern\n4c\t4c\n",
         "line 2: 2 spines where 1 is open: the spine count changed without a split or join"},
        {"**kern\t**kern\n4c\t4c\n*-\t*\n4c\t4c\n",
         "line 4: 2 spines where 1 is open: the spine count changed without a split or join"},
        {"**kern\n4cd\n", "line 2: cannot read the **kern token \"4cd\""},
        {"**kern\n4c8\n", "line 2: cannot read the **kern token \"4c8\""},
        {"**kern\nc\n", "line 2: the **kern token \"c\" has no duration"},
        {"**kern\t**kern\n\t4c\n", "line 2: an empty **kern token"},
        {"**kern\t**kern\n=1\t4c\n", "line 2: a barline in some spines but not in others"},
        {"**kern\t**kern\n4c\t=1\n", "line 2: a barline in some spines but not in others"},
        {"**kern\t**kern\n*M4/4\t4c\n", "line 2: an interpretation in some spines but not in others"},
        {"**kern\t**kern\n!\t4c\n", "line 2: a comment in some spines but not in others"},
        {"**kern\t**kern\n*v\t*\n", "line 2: a spine joins no neighbour (*v alone)"},
        {"**kern\t**kern\n*x\t*\n", "line 2: a spine exchanges with no neighbour (*x alone)"},
        {"!! a comment\n4c\n",
         "line 2: not Humdrum: music before the line that opens the spines (**kern ...)"},
        {"**text\nla\n", "no **kern spine: the file holds no music to check"},
        {"", "not Humdrum: no line of spines (**kern ...)"},
    };
    for (const Case& c : cases) {
        const Imported imported = Import(c.text);
        EXPECT_FALSE(imported.result.ok) << c.text;
        EXPECT_EQ(imported.result.error, c.error) << c.text;
    }
    // A line of more spines than any score has is refused before it is taken apart.
    EXPECT_EQ(Import("**kern\n" + std::string(4000, '\t') + "\n").result.error,
              "line 2: more than 4000 spines");
}

TEST(KernImport, WhatFollowsTheEndOfEverySpineIsPassedByWithAWarning) {
    const Imported imported = Import("**kern\n4c;\n*-\n!! the end\n**kern\n4d\n*-\n");
    ASSERT_TRUE(imported.result.ok) << imported.result.error;
    EXPECT_EQ(imported.result.warnings,
              std::vector<std::string>{"line 5: what follows the end of every spine is passed by"});
    EXPECT_EQ(imported.model.entries.size(), 1u);
}

TEST(KernFermata, GoesAfterPitchAndAccidentalsOfEveryNoteOfTheToken) {
    struct Case {
        const char* token;
        const char* written;  // "" when no fermata can be written there
    };
    const Case cases[] = {
        {"4c", "4c;"},
        {"4c#", "4c#;"},
        {"8cc#L", "8cc#;L"},
        {"4f]", "4f;]"},
        {"[4f", "[4f;"},
        {"2.GG_", "2.GG;_"},
        {"(4d-J", "(4d-;J"},
        {"4c 4e-", "4c; 4e-;"},
        {"4c; 4e", "4c; 4e;"},
        {"4c;", "4c;"},
        {"4r", "4r;"},
        {"4ryy", "4ryy;"},
        {"8qd", "8qd;"},
        {"4G#X", "4G#X;"},
        {"4c#yL", "4c#y;L"},
        {"4ry", "4ry;"},
        {"4.G#n", "4.G#n;"},
        {".", ""},
        {"*", ""},
        {"=1", ""},
        {"!x", ""},
        {"4", ""},
        {"4cd", ""},
    };
    for (const Case& c : cases) {
        // The token stands between others on its line, and at the very end of the text.
        for (const std::string& after : {std::string("\t4d\n"), std::string()}) {
            const std::string text = "4e\t" + std::string(c.token) + after;
            std::vector<TextInsertion> insertions;
            const bool written = KernFermataInsertions(text, 3, insertions);
            EXPECT_EQ(written, c.written[0] != 0) << c.token;
            if (written) {
                EXPECT_EQ(ApplyInsertions(text, insertions), "4e\t" + std::string(c.written) + after)
                    << c.token;
            }
        }
    }
    std::vector<TextInsertion> insertions;
    EXPECT_FALSE(KernFermataInsertions("4c", 2, insertions));
    EXPECT_FALSE(KernFermataInsertions("4c", 99, insertions));
    EXPECT_TRUE(insertions.empty());
}
