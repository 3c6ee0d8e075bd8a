// Reading MEI markup: elements by their names without a namespace prefix (MEI is written with
// and without one), the text of labels, the values of durations, accidentals and fermatas, and
// what a note, chord or rest says of itself, found in one pass over its attributes and children
// (every note of a score passes here).
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <string_view>

// An element's name without its namespace prefix.
const char* LocalName(pugi::xml_node node);
// True when the node is an element of that name.
bool Is(pugi::xml_node node, const char* name);
// The first child element of that name; null when there is none.
pugi::xml_node Child(pugi::xml_node node, const char* name);

// Calls visit(element) for every element inside `root`, in document order, without recursion
// (markup may nest deeper than a recursion could go); visit returns whether to look inside.
template <class Visit>
void ForEachInside(pugi::xml_node root, Visit visit) {
    pugi::xml_node node = root.first_child();
    while (node) {
        const bool inside = node.type() == pugi::node_element && visit(node);
        if (inside && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != root && !node.next_sibling()) node = node.parent();
        if (node == root) return;
        node = node.next_sibling();
    }
}

// A staff's or group's label: @label, else the text of its <label>, as a name.
std::string LabelOf(pugi::xml_node definition);
// A written duration (@dur) in quarter notes; a negative number when there is none or it is
// unknown.
double QuartersOf(const char* duration);
// An accidental's alteration in semitones; false for none or one not known.
bool AlterOf(const char* accidental, int& alter);
// The scale step (C 0 ... B 6) of a pitch name; -1 for none.
int StepOf(char pname);
// The id a reference points at: "#n12" or "other.mei#n12" name "n12".
std::string_view Referred(const char* reference);
// A fermata's type from its <fermata> element: inverted when its form says so, or when it
// stands below without a form; 'U' or 'u'.
char GlyphOfElement(pugi::xml_node fermata);
// The same for a @fermata attribute's place.
char GlyphOfPlace(const char* place);
// The music font's character for an articulation besides fermatas; none is a fermata glyph.
uint8_t GlyphOfArticulation(std::string_view name);

// What the reader of a layer makes of each element in it.
enum class LayerElement {
    Note,
    Chord,
    Rest,
    MeasureRest,
    Space,
    MeasureSpace,
    Barline,
    Tuplet,
    GraceGroup,
    Choice,
    Passed,
    Holder
};
LayerElement KindOf(pugi::xml_node element);

// What a note, chord or rest says of itself. Attributes not written are "".
struct EventMarkup {
    const char* dur = "";
    const char* dots = "";
    const char* grace = nullptr;  // null when not written
    const char* staff = nullptr;  // null when not written
    const char* visible = "";
    const char* cue = "";
    const char* fermata = "";
    const char* id = "";
    const char* tie = "";
    const char* pname = "";
    const char* oct = "";
    const char* accid = "";
    const char* accidGes = "";
    const char* num = "";
    const char* numbase = "";
    const char* artic = "";
    int dotElements = 0;          // <dot> children
    pugi::xml_node accidElement;  // its first <accid>
    bool articElements = false;   // some <artic> children
    bool sung = false;            // a <verse> or <syl>
};
EventMarkup MarkupOf(pugi::xml_node event);
