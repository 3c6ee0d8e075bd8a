# A four-part chorale written the way notation programs export one: indented, every note
# placed (default-x/y) with its stem, beamed eighths, accidentals now and then, the text
# under the soprano, a header with the work, the page layout and each part's instrument.
# Phrases end on a held note every fourth measure; one voice now and then forgets its hold.
# Usage: awk -v out=FILE -v measures=N -v seed=S -f exported_chorale.awk
function line(text) { printf "%s\n", text > out }
function note(part, step, octave, duration, kind, x, beam, hold, syllable,    y) {
    y = -50 + (octave - 3) * 35 + index("CDEFGAB", step) * 5
    line("      <note default-x=\"" x "\" default-y=\"" y "\">")
    line("        <pitch>")
    line("          <step>" step "</step>")
    if (rand() < 0.1) line("          <alter>1</alter>")
    line("          <octave>" octave "</octave>")
    line("          </pitch>")
    line("        <duration>" duration "</duration>")
    line("        <voice>1</voice>")
    line("        <type>" kind "</type>")
    line("        <stem>" (part % 2 ? "up" : "down") "</stem>")
    if (beam != "") line("        <beam number=\"1\">" beam "</beam>")
    if (hold) {
        line("        <notations>")
        line("          <fermata type=\"" (part % 2 ? "upright" : "inverted") "\"/>")
        line("          </notations>")
    }
    if (syllable != "") {
        line("        <lyric number=\"1\" default-x=\"6.58\" default-y=\"-80.00\">")
        line("          <syllabic>single</syllabic>")
        line("          <text>" syllable "</text>")
        line("          </lyric>")
    }
    line("        </note>")
}
BEGIN {
    srand(seed)
    split("Soprano Alto Tenor Bass", names, " ")
    split("C D E F G A B", steps, " ")
    split("Herr Gott dich lo ben wir dich Gott be ken nen wir", words, " ")
    forgetful = int(rand() * 4) + 1
    line("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>")
    line("<!DOCTYPE score-partwise PUBLIC \"-//MusicXML//DTD Partwise 4.0//EN\" \"partwise.dtd\">")
    line("<score-partwise version=\"4.0\">")
    line("  <work>")
    line("    <work-title>Chorale " seed "</work-title>")
    line("    </work>")
    line("  <identification>")
    line("    <encoding>")
    line("      <encoding-date>2026-12-12</encoding-date>")
    line("      <supports element=\"accidental\" type=\"yes\"/>")
    line("      <supports element=\"beam\" type=\"yes\"/>")
    line("      <supports element=\"stem\" type=\"yes\"/>")
    line("      </encoding>")
    line("    </identification>")
    line("  <defaults>")
    line("    <scaling>")
    line("      <millimeters>7.05556</millimeters>")
    line("      <tenths>40</tenths>")
    line("      </scaling>")
    line("    <page-layout>")
    line("      <page-height>1683.78</page-height>")
    line("      <page-width>1190.55</page-width>")
    line("      </page-layout>")
    line("    </defaults>")
    line("  <part-list>")
    for (p = 1; p <= 4; p++) {
        line("    <score-part id=\"P" p "\">")
        line("      <part-name>" names[p] "</part-name>")
        line("      <score-instrument id=\"P" p "-I1\">")
        line("        <instrument-name>Choir " names[p] "</instrument-name>")
        line("        </score-instrument>")
        line("      <midi-instrument id=\"P" p "-I1\">")
        line("        <midi-channel>" p "</midi-channel>")
        line("        <midi-program>53</midi-program>")
        line("        <volume>78.7402</volume>")
        line("        <pan>0</pan>")
        line("        </midi-instrument>")
        line("      </score-part>")
    }
    line("    </part-list>")
    for (p = 1; p <= 4; p++) {
        line("  <part id=\"P" p "\">")
        octave = p <= 2 ? 4 : 3
        for (m = 1; m <= measures; m++) {
            line("    <measure number=\"" m "\" width=\"" 180 + int(rand() * 60) "\">")
            if (m == 1) {
                line("      <print>")
                line("        <system-layout>")
                line("          <system-margins>")
                line("            <left-margin>50.00</left-margin>")
                line("            <right-margin>0.00</right-margin>")
                line("            </system-margins>")
                line("          <top-system-distance>170.00</top-system-distance>")
                line("          </system-layout>")
                line("        </print>")
                line("      <attributes>")
                line("        <divisions>2</divisions>")
                line("        <key>")
                line("          <fifths>1</fifths>")
                line("          </key>")
                line("        <time>")
                line("          <beats>4</beats>")
                line("          <beat-type>4</beat-type>")
                line("          </time>")
                line("        <clef>")
                line("          <sign>" (p <= 2 ? "G" : "F") "</sign>")
                line("          <line>" (p <= 2 ? 2 : 4) "</line>")
                line("          </clef>")
                line("        </attributes>")
            }
            held = m % 4 == 0
            x = 12
            for (beat = 1; beat <= 4; beat++) {
                hold = held && beat == 4 && !(p == forgetful && m % 8 == 0)
                syllable = p == 1 ? words[int(rand() * 12) + 1] : ""
                if (!held && beat == 2 && rand() < 0.4) {
                    note(p, steps[int(rand() * 7) + 1], octave, 1, "eighth", x, "begin", 0, syllable)
                    note(p, steps[int(rand() * 7) + 1], octave, 1, "eighth", x + 22, "end", 0, "")
                } else {
                    note(p, steps[int(rand() * 7) + 1], octave, 2, "quarter", x, "", hold, syllable)
                }
                x += 45
            }
            line("      </measure>")
        }
        line("    </part>")
        line("  <!--=========================================================-->")
    }
    line("  </score-partwise>")
    close(out)
}
