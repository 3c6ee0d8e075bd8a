// Owning collections, their walks and sort, and collections filled from host records.
#include <cstring>
#include <string>
#include <vector>

#include "finaleframework/entries/fcnoteentry.h"
#include "finaleframework/finaleframework.h"
#include "tests/support.h"

namespace {

// Every LoadAll and LoadAllForItem call below passes this version, and each record the collections
// create is built with it.
constexpr uint32_t V = FINALE_FRAMEWORK_VERSION;
// The two tags keep item records and incident records apart in the host document, and each record
// class below is bound to one of them.
constexpr uint32_t kItemTag = 0x74737431;
constexpr uint32_t kInciTag = 0x74737432;

// A minimal element that carries an int, so the tests can read a collection's order and contents
// as text.
struct Number : __FCBase {
    explicit Number(int v) : value(v) {}
    int value;
};

// A collection of numbers that shows its capacity.
class Numbers : public __FCCollection {
public:
    // Both constructors fill through the vector one, so each value becomes a heap Number that the
    // collection then owns and destroys.
    Numbers(std::initializer_list<int> values = {}) : Numbers(std::vector<int>(values)) {}
    explicit Numbers(const std::vector<int>& values) {
        for (int value : values) Add(new Number(value));
    }
    int Capacity() const { return _capacity; }
    // Exposes the protected growth step, so capacity can be tested without adding elements.
    void Require(int additional) { _RequireElement(additional); }
    // Empty slots print as "-", and every entry is followed by a space: {1, null, 3} gives "1 - 3
    // ".
    std::string Values() const {
        std::string text;
        for (int i = 0; i < GetCount(); ++i) {
            auto* number = static_cast<Number*>(GetItemAt(i));
            text += (number ? std::to_string(number->value) : "-") + " ";
        }
        return text;
    }
};

// The cast is unchecked, so every element passed in must be a non-null Number; the walks below
// skip empty slots before they reach a handler.
int ValueOf(__FCBase* element) { return static_cast<Number*>(element)->value; }

// Records each visit; stops at a given value and can change the collection on the way.
class Tracer : public FCIteratorHandler {
public:
    explicit Tracer(Numbers* numbers = nullptr) : _numbers(numbers) {}
    // The order of steps matters: the visit is traced first, then an element may be added (so the
    // walk can still reach it), then the current one may be removed, and the answer is false only
    // at stopAt.
    bool Iterate(__FCBase* element) override {
        const int value = ValueOf(element);
        trace += std::to_string(value) + " ";
        // _numbers must be set whenever addAfter or removeAt is used, because the default
        // constructor leaves it null.
        if (value == addAfter) _numbers->Add(new Number(value * 10));
        // The collection hands a removed element back without destroying it, so the handler
        // deletes it here.
        if (value == removeAt) delete Remove(element);
        return value != stopAt;
    }
    bool IterateIndex(__FCBase* element, int index) override {
        trace += std::to_string(index) + ":" + std::to_string(ValueOf(element)) + " ";
        return ValueOf(element) != stopAt;
    }
    bool Match(__FCBase* element) override {
        trace += "?" + std::to_string(ValueOf(element)) + " ";
        return ValueOf(element) == sought;
    }
    // Returns a negative value when a sorts first: for 3 against 1 it returns 2, so 1 goes before
    // 3.
    int Compare(__FCBase* a, __FCBase* b) override { return ValueOf(a) - ValueOf(b); }

    // Finds the element by identity rather than by value, then takes it out of the collection.
    __FCBase* Remove(__FCBase* element) {
        for (int i = 0; i < _numbers->GetCount(); ++i)
            if (_numbers->GetItemAt(i) == element) _numbers->DeleteItemAt(i);
        return element;
    }

    std::string trace;
    // -1 means "never", because every value in these tests is zero or more.
    int stopAt = -1, addAfter = -1, removeAt = -1, sought = -1;

private:
    Numbers* _numbers;
};

// A fixed record of two bytes whose one int16 field GetValue reads; it is stored under the item
// tag with no incident.
class ItemRecord : public FCFixedRecord<ItemRecord, __FCNoInciOther, "ItemRecord", kItemTag, 2> {
public:
    using FCFixedRecord::FCFixedRecord;
    int16_t GetValue() const { return _GetField<int16_t>(0); }
};

// Like ItemRecord, but stored under the incident tag, so the host keys each record by item and
// incident.
class InciRecord : public FCFixedRecord<InciRecord, __FCInciOther, "InciRecord", kInciTag, 2> {
public:
    using FCFixedRecord::FCFixedRecord;
    int16_t GetValue() const { return _GetField<int16_t>(0); }
};

class ItemRecords : public __FCCollectionData {
public:
    // The factory the collection calls once for each host record it loads; the collection owns
    // what it returns.
    __FCBaseData* CreateElement(uint32_t version) override { return new ItemRecord(version); }
};

class InciRecords : public __FCCollectionInciOther {
public:
    __FCBaseData* CreateElement(uint32_t version) override { return new InciRecord(version); }
};

// Writes each record as "item/incident=value ", taking the uint16 item at key offset 0 and the
// int16 incident at offset 2; item 6, incident 1, value 1 gives "6/1=1 ".
template <class Record>
std::string RecordTrace(const __FCCollection& records) {
    std::string text;
    for (int i = 0; i < records.GetCount(); ++i) {
        auto* record = static_cast<Record*>(records.GetItemAt(i));
        text += std::to_string(ReadKeyField<uint16_t>(record->GetRecordKey(), 0)) + "/" +
                std::to_string(ReadKeyField<int16_t>(record->GetRecordKey(), 2)) + "=" +
                std::to_string(record->GetValue()) + " ";
    }
    return text;
}

// Little-endian bytes: 44 gives {44, 0} and 300 gives {44, 1}.
Bytes Value(int16_t value) { return {uint8_t(value & 0xFF), uint8_t(value >> 8)}; }

}  // namespace

TEST(Collection, GrowsInStepsOfTenStrictlyAboveTheNeed) {
    struct Case {
        int adds, capacity;
    };
    // Each case is a number of adds and the capacity expected after them: 10 adds fit in 10
    // places, the 11th raises capacity to 20, and the 21st raises it to 30.
    for (Case c :
         {Case{0, 0}, Case{1, 10}, Case{9, 10}, Case{10, 10}, Case{11, 20}, Case{20, 20}, Case{21, 30}}) {
        Numbers numbers;
        for (int i = 0; i < c.adds; ++i) EXPECT_EQ(numbers.Add(new Number(i)), i + 1);
        EXPECT_EQ(numbers.Capacity(), c.capacity) << c.adds << " adds";
        EXPECT_EQ(numbers.GetCount(), c.adds);
    }
    Numbers required;
    // Asking an empty collection for 10 more places gives 20, not 10: a need of exactly ten rounds
    // up to the step above it.
    required.Require(10);
    EXPECT_EQ(required.Capacity(), 20);
    // Zero and negative requests leave the capacity as it is, and neither adds elements.
    required.Require(0);
    required.Require(-3);
    EXPECT_EQ(required.Capacity(), 20);
    EXPECT_EQ(required.GetCount(), 0);
}

// The first ten places are the collection's own: growing past them, and shrinking and
// sorting across them, keeps every element in its place.
TEST(Collection, ElementsKeepTheirPlacesWhenTheCollectionOutgrowsItsOwnPlaces) {
    // Ten values fill exactly the first ten places; the 11th add moves the collection past them.
    Numbers numbers{9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    EXPECT_EQ(numbers.Capacity(), 10);
    numbers.Add(new Number(10));
    EXPECT_EQ(numbers.Capacity(), 20);
    EXPECT_EQ(numbers.Values(), "9 8 7 6 5 4 3 2 1 0 10 ");
    __FCBase* first = numbers.GetItemAt(0);
    ASSERT_TRUE(numbers.DeleteItemAt(0));
    delete first;
    Tracer tracer;
    numbers.Sort(&tracer);
    EXPECT_EQ(numbers.Values(), "0 1 2 3 4 5 6 7 8 10 ");
    // Ten elements plus 20 more make a need of 30, so capacity steps to 40 and the order stays the
    // same.
    numbers.Require(20);
    EXPECT_EQ(numbers.Capacity(), 40);
    EXPECT_EQ(numbers.Values(), "0 1 2 3 4 5 6 7 8 10 ");
}

// Objects made and destroyed by the thousand keep their memory for the next one; an object
// of a derived class, larger than its base, never gets a block of the base's size.
TEST(Collection, KeptMemoryIsHandedOnlyToObjectsOfItsOwnSize) {
    // An FCNote with a 64-byte tail, so its objects are larger than a plain note's.
    struct LongerNote : FCNote {
        LongerNote() : FCNote(0, &record, nullptr) {}
        ENOTE record{};
        char tail[64] = {};
    };
    EXTGF2005a frame{};
    EXENTRY entryRecord{};
    for (int round = 0; round < 3; ++round) {
        std::vector<FCNoteEntry*> entries;
        // 300 entries are made in each of three rounds, so the later rounds get memory the earlier
        // rounds gave back.
        for (int i = 0; i < 300; ++i) entries.push_back(new FCNoteEntry(&entryRecord, &frame, nullptr));
        auto* longer = new LongerNote();
        memset(longer->tail, 0x5A, sizeof longer->tail);  // a block of a plain note's size would overflow
        auto* note = new FCNote(1, &entryRecord.notes[1], entries.front());
        EXPECT_EQ(note->GetIndex(), 1);
        EXPECT_EQ(longer->GetIndex(), 0);
        delete longer;
        delete note;
        // An entry whose memory another object had overwritten would show a changed count or a
        // different record pointer here.
        for (FCNoteEntry* entry : entries) {
            EXPECT_EQ(entry->GetCount(), 0);
            EXPECT_EQ(entry->_GetEntryRecord(), &entryRecord);
            delete entry;
        }
    }
}

TEST(Collection, PositionsOutsideGiveNone) {
    Numbers numbers{4, 5};
    EXPECT_EQ(numbers.GetItemAt(-1), nullptr);
    EXPECT_EQ(numbers.GetItemAt(2), nullptr);
    EXPECT_EQ(ValueOf(numbers.GetItemAt(1)), 5);
    EXPECT_FALSE(numbers.DeleteItemAt(-1));
    EXPECT_FALSE(numbers.DeleteItemAt(2));
    EXPECT_EQ(numbers.Values(), "4 5 ");
}

TEST(Collection, DeleteItemAtHandsTheElementBack) {
    Numbers numbers{1, 2, 3};
    __FCBase* middle = numbers.GetItemAt(1);
    ASSERT_TRUE(numbers.DeleteItemAt(1));
    EXPECT_EQ(numbers.Values(), "1 3 ");
    EXPECT_FALSE(numbers.ElementExists(middle));
    EXPECT_EQ(ValueOf(middle), 2);  // not destroyed: the caller owns it now
    delete middle;
    __FCBase* last = numbers.GetItemAt(1);
    ASSERT_TRUE(numbers.DeleteItemAt(1));  // the last position: only the count goes down
    EXPECT_EQ(numbers.Values(), "1 ");
    EXPECT_EQ(numbers.GetItemAt(1), nullptr);
    delete last;
}

TEST(Collection, ElementExistsComparesIdentity) {
    Numbers numbers{7};
    // Same value, different object: ElementExists must answer false.
    Number twin(7);
    EXPECT_TRUE(numbers.ElementExists(numbers.GetItemAt(0)));
    EXPECT_FALSE(numbers.ElementExists(&twin));
}

TEST(CollectionWalk, StopsAtTheFirstFalseAndCountsTheTrueAnswers) {
    Numbers numbers{1, 2, 3, 4};
    Tracer tracer;
    tracer.stopAt = 3;
    // Iterate answered true for 1 and 2 and false for 3, so the walk counts 2 and never visits 4.
    EXPECT_EQ(numbers.ForEach(&tracer), 2);
    EXPECT_EQ(tracer.trace, "1 2 3 ");
}

TEST(CollectionWalk, SkipsEmptySlotsWithoutCountingThem) {
    Numbers numbers{1};
    numbers.Add(nullptr);
    numbers.Add(new Number(3));
    Tracer tracer;
    // The empty slot is neither handed to the handler nor counted, so 1 and 3 give a count of 2.
    EXPECT_EQ(numbers.ForEach(&tracer), 2);
    EXPECT_EQ(tracer.trace, "1 3 ");
}

TEST(CollectionWalk, ElementsAddedDuringTheWalkAreVisited) {
    Numbers numbers{1, 2, 3};
    Tracer tracer(&numbers);
    tracer.addAfter = 2;
    // The walk reads the count again on each step, so 20, appended after 3, is visited as well:
    // four true answers.
    EXPECT_EQ(numbers.ForEach(&tracer), 4);
    EXPECT_EQ(tracer.trace, "1 2 3 20 ");
}

TEST(CollectionWalk, RemovingTheCurrentElementSkipsTheNextOne) {
    Numbers numbers{1, 2, 3, 4};
    Tracer tracer(&numbers);
    tracer.removeAt = 2;
    // Removing 2 from position 1 moves 3 into that position, and the walk goes on at position 2,
    // which now holds 4, so 3 is never visited.
    EXPECT_EQ(numbers.ForEach(&tracer), 3);
    EXPECT_EQ(tracer.trace, "1 2 4 ");
    EXPECT_EQ(numbers.Values(), "1 3 4 ");
}

TEST(CollectionWalk, RemovingTheLastElementEndsTheWalk) {
    Numbers numbers{1, 2};
    Tracer tracer(&numbers);
    tracer.removeAt = 2;
    // Removing 2, the last element, shrinks the count to 1, and the walk ends; 2 still counts,
    // because Iterate returned true for it.
    EXPECT_EQ(numbers.ForEach(&tracer), 2);
    EXPECT_EQ(tracer.trace, "1 2 ");
}

TEST(CollectionWalk, IndexWalkAndWalkFromAPosition) {
    Numbers numbers{5, 6, 7, 8};
    Tracer indexed;
    indexed.stopAt = 7;
    EXPECT_EQ(numbers.ForEachIndex(&indexed), 2);
    EXPECT_EQ(indexed.trace, "0:5 1:6 2:7 ");

    struct Case {
        int start, count;
        const char* trace;
    };
    // A negative start is treated as 0, and a start at or past the count visits nothing and counts
    // 0.
    for (Case c : {Case{2, 2, "7 8 "}, Case{4, 0, ""}, Case{-2, 4, "5 6 7 8 "}, Case{99, 0, ""}}) {
        Tracer tracer;
        EXPECT_EQ(numbers.ToEndFrom(c.start, &tracer), c.count) << c.start;
        EXPECT_EQ(tracer.trace, c.trace) << c.start;
    }
}

TEST(CollectionWalk, FindFirstReturnsTheFirstMatchInPositionOrder) {
    Numbers numbers{3, 8, 8};
    numbers.Add(nullptr);
    // With the default handler nothing matches, so FindFirst returns null.
    FCIteratorHandler defaults;
    EXPECT_EQ(numbers.FindFirst(&defaults), nullptr);
    Tracer tracer;
    tracer.sought = 8;
    EXPECT_EQ(numbers.FindFirst(&tracer), numbers.GetItemAt(1));
    // The search stops at the first 8, in position 1, so the second 8 is never asked about.
    EXPECT_EQ(tracer.trace, "?3 ?8 ");
    Tracer none;
    EXPECT_EQ(numbers.FindFirst(&none), nullptr);
    // With no match, every element is asked about once, and the empty slot is never passed to
    // Match.
    EXPECT_EQ(none.trace, "?3 ?8 ?8 ");
}

TEST(CollectionSort, OrdersAscendingByCompare) {
    struct Case {
        std::vector<int> values;
        const char* sorted;
    };
    for (Case c : {Case{{3, 1, 2}, "1 2 3 "}, Case{{5, 4, 3, 2, 1}, "1 2 3 4 5 "}, Case{{2, 2, 1}, "1 2 2 "},
                   Case{{9}, "9 "}, Case{{}, ""}}) {
        Numbers numbers(c.values);
        Tracer tracer;
        numbers.Sort(&tracer);
        EXPECT_EQ(numbers.Values(), c.sorted);
    }
}

TEST(CollectionSort, DefaultCompareKeepsTheOrderAndEmptySlotsStayPut) {
    Numbers numbers{3, 1, 2};
    FCIteratorHandler defaults;
    // The default Compare moves nothing, so the order stays 3 1 2.
    numbers.Sort(&defaults);
    EXPECT_EQ(numbers.Values(), "3 1 2 ");

    Numbers gappy{3};
    gappy.Add(nullptr);
    gappy.Add(new Number(1));
    Tracer tracer;
    gappy.Sort(&tracer);
    // The empty slot stays in position 1, and the two numbers are sorted into the other positions.
    EXPECT_EQ(gappy.Values(), "1 - 3 ");
}

TEST(Collection, DestructionDestroysEveryElement) {
    // Under the leak checker an element left behind fails the run.
    auto* numbers = new Numbers{1, 2, 3};
    numbers->Add(nullptr);
    // Deleting through the base pointer makes the destructor run through __FCBase; it must destroy
    // 1, 2 and 3 and pass over the empty slot.
    delete static_cast<__FCBase*>(numbers);
}

using DataCollectionTest = HostTest;

TEST_F(DataCollectionTest, LoadAllClonesEveryRecordInTheHostsOrder) {
    // Items are stored as 4, 1, 2, each with the value item × 11.
    for (uint16_t item : {4, 1, 2}) document.SetRecord(kItemTag, OtherKey(item), Value(int16_t(item * 11)));
    ItemRecords records;
    // The collection's custom tag is copied into every record it creates, as the loop below
    // checks.
    records._customTag = 0x41424344;
    records.LoadAll(V);
    // Records come back in the host's key order (1, 2, 4), not in the order they were stored.
    EXPECT_EQ(RecordTrace<ItemRecord>(records), "1/0=11 2/0=22 4/0=44 ");
    for (int i = 0; i < records.GetCount(); ++i) {
        EXPECT_EQ(static_cast<ItemRecord*>(records.GetItemAt(i))->_customTag, 0x41424344u);
        EXPECT_EQ(static_cast<ItemRecord*>(records.GetItemAt(i))->GetLoadedSize(), 2);
    }
    // A second load replaces the contents.
    document.EraseRecord(kItemTag, OtherKey(2));
    // After item 2 is erased, a second load leaves exactly 1 and 4, with nothing kept from the
    // first load.
    records.LoadAll(V);
    EXPECT_EQ(RecordTrace<ItemRecord>(records), "1/0=11 4/0=44 ");
}

TEST_F(DataCollectionTest, LoadAllWithoutRecordsLeavesTheCollectionEmpty) {
    ItemRecords records;
    records.LoadAll(V);
    EXPECT_EQ(records.GetCount(), 0);
    InciRecords incidents;
    document.SetRecord(kInciTag, OtherKey(1, 0), Value(1));
    incidents.LoadAll(V);
    EXPECT_EQ(incidents.GetCount(), 0);  // incident records are not walked
}

TEST_F(DataCollectionTest, LoadAllForItemStopsAtTheFirstMissingIncident) {
    // Item 6 has incidents 0, 1 and 3; item 7 has only incident 2.
    for (int16_t incident : {0, 1, 3}) document.SetRecord(kInciTag, OtherKey(6, incident), Value(incident));
    document.SetRecord(kInciTag, OtherKey(7, 2), Value(9));
    InciRecords records;
    records.LoadAllForItem(6, V);
    // Loading stops at the missing incident 2, so incident 3 is never loaded even though it
    // exists.
    EXPECT_EQ(RecordTrace<InciRecord>(records), "6/0=0 6/1=1 ");
    std::vector<int64_t> incidents;
    // The incident is read from the bits above the lowest 16 of each recorded load call's second
    // argument.
    for (const HostCall& call : host.CallsTo("FX_LoadEData")) incidents.push_back(call.args[1] >> 16);
    // Three loads: 0 and 1 succeed, and 2 fails and ends the walk.
    EXPECT_EQ(incidents, (std::vector<int64_t>{0, 1, 2}));
    records.LoadAllForItem(7, V);
    // Item 7 has no incident 0, so the walk ends at once and the contents of the earlier load are
    // gone.
    EXPECT_EQ(records.GetCount(), 0);
}
