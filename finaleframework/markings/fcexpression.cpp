/*
 * Expressions are read from their records. A text definition's text comes from the text block
 * named by the definition's first field. An expression shows on a staff when it is assigned there
 * or when that staff is in its staff list. A cell's expressions are gathered by walking the
 * measure's incidents in order, keeping clones of those that show on the cell's staff.
 */
#include "finaleframework/markings/fcexpression.h"

#include <memory>

#include "finaleframework/collections/fcregion.h"
#include "finaleframework/core/fcstring.h"
#include "finaleframework/core/fctext.h"
#include "finalepdk/finalepdk.h"

namespace {
constexpr uint32_t kExpressionRawText = 0x74787870;
}

FCString* FCTextExpressionDef::CreateTextString() {
    // Only a loaded definition with a loaded text block leads to a text.
    if (_loadedSize < 2) return new FCString();
    FCTextBlock block(FINALE_FRAMEWORK_VERSION);
    // A text block that fails to load gives an empty string; either way the caller owns the
    // returned string.
    if (!block.Load(_GetField<uint16_t>(0))) return new FCString();
    return block.CreateRawTextString(kExpressionRawText);
}

bool FCExpression::IsVisibleOnStaff(int16_t staff, FCStaffListElement::STAFFLIST_MODES mode) {
    if (staff == GetStaff()) return true;
    const uint16_t list = GetStaffList();
    // A staff list of 0 means the expression has none, so only its own staff shows it.
    if (list == 0) return false;
    FCStaffListElements staves;
    // The tag is set before loading, so the elements read are those of the requested mode.
    staves._customTag = FCStaffListElement::TagOfMode(mode);
    staves.LoadAllForItem(list, FINALE_FRAMEWORK_VERSION);
    for (int i = 0; i < staves.GetCount(); ++i)
        if (static_cast<FCStaffListElement*>(staves.GetItemAt(i))->GetStaff() == staff) return true;
    return false;
}

FCTextExpressionDef* FCExpression::CreateTextExpressionDef() {
    if (!IsTextExpression()) return nullptr;
    std::unique_ptr<FCTextExpressionDef> definition(new FCTextExpressionDef(FINALE_FRAMEWORK_VERSION));
    definition->Load(GetDefinitionID());
    return definition.release();
}

// The cell is dereferenced without a check, so it must not be null.
void FCExpressions::LoadAllInCell(FCCell* cell, FCStaffListElement::STAFFLIST_MODES mode, uint32_t version) {
    _Clear();
    std::unique_ptr<FCExpression> prototype(static_cast<FCExpression*>(CreateElement(version)));
    // The prototype takes the collection's tag, so it loads the same kind of records.
    prototype->_customTag = _customTag;
    const auto measure = static_cast<uint16_t>(cell->_measure);
    const auto staff = static_cast<int16_t>(cell->_staff);
    // Incidents 0, 1, 2 and onward are loaded into one reused prototype. The walk stops at the
    // first incident that fails to load, or after INT16_MAX. Each visible one is added as a clone,
    // and the prototype is freed on return.
    for (int incident = 0; incident <= INT16_MAX && prototype->Load(measure, static_cast<int16_t>(incident));
         ++incident)
        if (prototype->IsVisibleOnStaff(staff, mode)) _AddWalked(prototype->CreateClone());
}
