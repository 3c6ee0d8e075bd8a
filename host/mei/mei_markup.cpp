/*
 * Small readers shared by the MEI import. They match elements by local name, ignoring any
 * namespace prefix, and find labels. They turn dur, accid and pname values into numbers, and
 * fermata and articulation names into glyph characters. They sort layer elements into kinds and
 * gather an event's attributes and significant children into an EventMarkup in one pass. The
 * strings gathered are pugixml's own attribute values, so they stay usable only while the document
 * lives.
 */
#include "host/mei/mei_markup.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/model/import_context.h"

// Example: "mei:note" gives "note"; a name with no colon is returned whole.
const char* LocalName(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

// The type check comes first, so text and comment nodes never match a name.
bool Is(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && strcmp(LocalName(node), name) == 0;
}

// Only direct children are searched, and the first match wins; when there is none, the result is a
// null node.
pugi::xml_node Child(pugi::xml_node node, const char* name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (Is(child, name)) return child;
    return {};
}

namespace {

// All the text inside an element (a label may hold line breaks and styled runs), as a name.
std::string TextOf(pugi::xml_node element) {
    std::string text;
    // This walks all descendants depth first without recursion. It goes down to a first child when
    // there is one, otherwise climbs until a sibling exists, and stops on returning to the
    // element. A null element has no first child and gives empty text.
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        // A line break counts as a space, so "Violin<lb/>I" reads as "Violin I".
        if (node.type() == pugi::node_element && strcmp(LocalName(node), "lb") == 0) text += ' ';
        if (node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != element && !node.next_sibling()) node = node.parent();
        if (node == element) break;
        node = node.next_sibling();
    }
    return CleanName(text);
}

}  // namespace

std::string LabelOf(pugi::xml_node definition) {
    // The label attribute wins; the <label> child is read only when the attribute gives nothing.
    std::string label = CleanName(definition.attribute("label").value());
    if (label.empty()) label = TextOf(Child(definition, "label"));
    return label;
}

double QuartersOf(const char* duration) {
    struct Named {
        const char* name;
        double quarters;
    };
    static constexpr Named kNamed[] = {{"maxima", 32}, {"long", 16},      {"longa", 16}, {"breve", 8},
                                       {"brevis", 8},  {"semibrevis", 4}, {"minima", 2}, {"semiminima", 1},
                                       {"fusa", 0.5},  {"semifusa", 0.25}};
    // Nearly every duration is a few digits: read those directly.
    long reciprocal = 0;
    const char* at = duration;
    // Digits are read until the value passes 4096, so a long string cannot overflow. "8" gives 4/8
    // = 0.5 quarters. "0", "10000", and digits followed by anything such as "4." give -1.
    for (; *at >= '0' && *at <= '9' && reciprocal <= 4096; ++at) reciprocal = reciprocal * 10 + (*at - '0');
    if (at != duration)
        return *at == 0 && reciprocal >= 1 && reciprocal <= 4096 ? 4.0 / static_cast<double>(reciprocal) : -1;
    for (const Named& named : kNamed)
        if (strcmp(duration, named.name) == 0) return named.quarters;
    return -1;
}

bool AlterOf(const char* accidental, int& alter) {
    struct Named {
        const char* name;
        int alter;
    };
    static constexpr Named kNamed[] = {{"s", 1},  {"f", -1}, {"ss", 2}, {"x", 2},   {"ff", -2}, {"n", 0},
                                       {"xs", 3}, {"sx", 3}, {"ts", 3}, {"tf", -3}, {"nf", -1}, {"ns", 1}};
    // For an empty or unknown accidental, false is returned and alter is left untouched.
    if (!accidental[0]) return false;  // nearly every note writes none
    for (const Named& named : kNamed) {
        if (strcmp(accidental, named.name) != 0) continue;
        alter = named.alter;
        return true;
    }
    return false;
}

int StepOf(char pname) {
    static constexpr char kSteps[] = "cdefgab";
    // A zero is excluded first because strchr would find the table's terminator. OR-ing 0x20
    // lowercases a letter, so 'C' and 'c' both give 0 and 'G' gives 4.
    const char* at = pname ? strchr(kSteps, pname | 0x20) : nullptr;
    return at ? static_cast<int>(at - kSteps) : -1;
}

std::string_view Referred(const char* reference) {
    // Example: "#n12" and "other.mei#n12" both give "n12", and a reference with no '#' is returned
    // whole.
    const char* hash = strrchr(reference, '#');
    return hash ? hash + 1 : reference;
}

char GlyphOfElement(pugi::xml_node fermata) {
    const char* form = fermata.attribute("form").value();
    // A form attribute takes precedence over place.
    if (strcmp(form, "inv") == 0) return 'u';
    if (strcmp(form, "norm") == 0) return 'U';
    return GlyphOfPlace(fermata.attribute("place").value());
}

// Any place but "below", including none, gives the upright glyph.
char GlyphOfPlace(const char* place) { return strcmp(place, "below") == 0 ? 'u' : 'U'; }

uint8_t GlyphOfArticulation(std::string_view name) {
    struct Named {
        const char* name;
        uint8_t character;
    };
    static constexpr Named kNamed[] = {{"acc", '>'},       {"marc", '^'},  {"stacc", '.'}, {"ten", '-'},
                                       {"stacciss", '\''}, {"spicc", '!'}, {"breath", ','}};
    for (const Named& named : kNamed)
        if (name == named.name) return named.character;
    // An unknown articulation gives '*'.
    return '*';
}

LayerElement KindOf(pugi::xml_node element) {
    static constexpr std::pair<const char*, LayerElement> kKinds[] = {
        {"note", LayerElement::Note},           {"chord", LayerElement::Chord},
        {"rest", LayerElement::Rest},           {"mRest", LayerElement::MeasureRest},
        {"space", LayerElement::Space},         {"mSpace", LayerElement::MeasureSpace},
        {"barLine", LayerElement::Barline},     {"tuplet", LayerElement::Tuplet},
        {"graceGrp", LayerElement::GraceGroup}, {"app", LayerElement::Choice},
        {"choice", LayerElement::Choice},       {"del", LayerElement::Passed},
        {"syl", LayerElement::Passed},          {"verse", LayerElement::Passed}};
    const char* name = LocalName(element);
    // The first letter passes over most names without comparing them: every element of a
    // layer passes here.
    for (const auto& [known, kind] : kKinds)
        if (known[0] == name[0] && strcmp(known, name) == 0) return kind;
    // Any name missing from the table, such as beam, is a Holder.
    return LayerElement::Holder;
}

namespace {

// The attributes MarkupOf reads, each with where it goes.
constexpr std::pair<const char*, const char * EventMarkup::*> kEventAttributes[] = {
    {"accid", &EventMarkup::accid},     {"accid.ges", &EventMarkup::accidGes},
    {"artic", &EventMarkup::artic},     {"cue", &EventMarkup::cue},
    {"dur", &EventMarkup::dur},         {"dots", &EventMarkup::dots},
    {"fermata", &EventMarkup::fermata}, {"grace", &EventMarkup::grace},
    {"num", &EventMarkup::num},         {"numbase", &EventMarkup::numbase},
    {"oct", &EventMarkup::oct},         {"pname", &EventMarkup::pname},
    {"staff", &EventMarkup::staff},     {"tie", &EventMarkup::tie},
    {"visible", &EventMarkup::visible}, {"xml:id", &EventMarkup::id}};

}  // namespace

EventMarkup MarkupOf(pugi::xml_node event) {
    EventMarkup markup;
    for (pugi::xml_attribute attribute = event.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        // The first letter passes over most names without comparing them.
        for (const auto& [wanted, field] : kEventAttributes) {
            if (wanted[0] != name[0] || strcmp(wanted, name) != 0) continue;
            // Only listed attributes are kept, each as a pointer to the attribute's value rather
            // than a copy.
            markup.*field = attribute.value();
            break;
        }
    }
    // Only direct element children are read: <dot>s are counted, only the first <accid> is kept,
    // and any <artic>, <verse> or <syl> sets a flag.
    for (pugi::xml_node child = event.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const char* name = LocalName(child);
        if (strcmp(name, "dot") == 0)
            ++markup.dotElements;
        else if (!markup.accidElement && strcmp(name, "accid") == 0)
            markup.accidElement = child;
        else if (strcmp(name, "artic") == 0)
            markup.articElements = true;
        else if (strcmp(name, "verse") == 0 || strcmp(name, "syl") == 0)
            markup.sung = true;
    }
    return markup;
}
