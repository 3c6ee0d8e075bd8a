#include "host/mei/mei_markup.h"

#include <cstdlib>
#include <cstring>

#include "host/model/import_context.h"

const char* LocalName(pugi::xml_node node) {
    const char* name = node.name();
    const char* colon = strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && strcmp(LocalName(node), name) == 0;
}

pugi::xml_node Child(pugi::xml_node node, const char* name) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (Is(child, name)) return child;
    return {};
}

namespace {

// All the text inside an element (a label may hold line breaks and styled runs), as a name.
std::string TextOf(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node node = element.first_child(); node;) {
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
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
    const char* at = pname ? strchr(kSteps, pname | 0x20) : nullptr;
    return at ? static_cast<int>(at - kSteps) : -1;
}

std::string_view Referred(const char* reference) {
    const char* hash = strrchr(reference, '#');
    return hash ? hash + 1 : reference;
}

char GlyphOfElement(pugi::xml_node fermata) {
    const char* form = fermata.attribute("form").value();
    if (strcmp(form, "inv") == 0) return 'u';
    if (strcmp(form, "norm") == 0) return 'U';
    return GlyphOfPlace(fermata.attribute("place").value());
}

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
    return '*';
}

LayerElement KindOf(pugi::xml_node element) {
    const char* name = LocalName(element);
    // Picked by the first letter, then the name: every element of a layer passes here.
    switch (name[0]) {
        case 'n':
            return strcmp(name, "note") == 0 ? LayerElement::Note : LayerElement::Holder;
        case 'c':
            if (strcmp(name, "chord") == 0) return LayerElement::Chord;
            return strcmp(name, "choice") == 0 ? LayerElement::Choice : LayerElement::Holder;
        case 'r':
            return strcmp(name, "rest") == 0 ? LayerElement::Rest : LayerElement::Holder;
        case 'm':
            if (strcmp(name, "mRest") == 0) return LayerElement::MeasureRest;
            return strcmp(name, "mSpace") == 0 ? LayerElement::MeasureSpace : LayerElement::Holder;
        case 's':
            if (strcmp(name, "space") == 0) return LayerElement::Space;
            return strcmp(name, "syl") == 0 ? LayerElement::Passed : LayerElement::Holder;
        case 'b':
            return strcmp(name, "barLine") == 0 ? LayerElement::Barline : LayerElement::Holder;
        case 't':
            return strcmp(name, "tuplet") == 0 ? LayerElement::Tuplet : LayerElement::Holder;
        case 'g':
            return strcmp(name, "graceGrp") == 0 ? LayerElement::GraceGroup : LayerElement::Holder;
        case 'a':
            return strcmp(name, "app") == 0 ? LayerElement::Choice : LayerElement::Holder;
        case 'd':
            return strcmp(name, "del") == 0 ? LayerElement::Passed : LayerElement::Holder;
        case 'v':
            return strcmp(name, "verse") == 0 ? LayerElement::Passed : LayerElement::Holder;
        default:
            return LayerElement::Holder;
    }
}

EventMarkup MarkupOf(pugi::xml_node event) {
    EventMarkup markup;
    for (pugi::xml_attribute attribute = event.first_attribute(); attribute;
         attribute = attribute.next_attribute()) {
        const char* name = attribute.name();
        const char* value = attribute.value();
        auto is = [&](const char* wanted) { return strcmp(name, wanted) == 0; };
        switch (name[0]) {
            case 'a':
                if (is("accid"))
                    markup.accid = value;
                else if (is("accid.ges"))
                    markup.accidGes = value;
                else if (is("artic"))
                    markup.artic = value;
                break;
            case 'c':
                if (is("cue")) markup.cue = value;
                break;
            case 'd':
                if (is("dur"))
                    markup.dur = value;
                else if (is("dots"))
                    markup.dots = value;
                break;
            case 'f':
                if (is("fermata")) markup.fermata = value;
                break;
            case 'g':
                if (is("grace")) markup.grace = value;
                break;
            case 'n':
                if (is("num"))
                    markup.num = value;
                else if (is("numbase"))
                    markup.numbase = value;
                break;
            case 'o':
                if (is("oct")) markup.oct = value;
                break;
            case 'p':
                if (is("pname")) markup.pname = value;
                break;
            case 's':
                if (is("staff")) markup.staff = value;
                break;
            case 't':
                if (is("tie")) markup.tie = value;
                break;
            case 'v':
                if (is("visible")) markup.visible = value;
                break;
            case 'x':
                if (is("xml:id")) markup.id = value;
                break;
        }
    }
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
