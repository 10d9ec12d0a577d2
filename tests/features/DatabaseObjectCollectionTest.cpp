// Collections without a store: the edge cases of adding, inserting,
// renumbering, removing and copying as one table, the stream forms against
// damaged counts, and a collection that is assigned to itself.
#include "FeatureStoreTestSupport.h"

#include "features/ObjectManager.h"
#include "foundation/StringX.h"

#include <gtest/gtest.h>
#include <set>

using namespace featuretest;

namespace {

// "ids | map | loaded": element ids in order, each distinct non-zero id with
// IndexOf, and which elements hold their object.
std::string Describe(CDatabaseObjectCollection& p_collection)
{
    // Describe gives three parts separated by " |": the ids in element order, the id-to-index map,
    // and one loaded mark per element. For example, three loaded features 1, 2 and 3 give "1,2,3 |
    // 1:0 2:1 3:2 | L L L".
    std::string str = std::string(p_collection.DefinitionsAsString()) + " |";
    // Each id is listed only once, with the index IndexOf gives for it. So a duplicate shows where
    // the map points, as in "7,7,0 | 7:0".
    std::set<uint32_t> setSeen;
    for (int i = 0; i < p_collection.Count(); ++i) {
        const uint32_t nId = p_collection.ItemId(i);
        // Id 0 is left out of the map part, so an element without an id never shows in the middle
        // section.
        if (nId && setSeen.insert(nId).second)
            str += " " + std::to_string(nId) + ":" + std::to_string(p_collection.IndexOf(nId));
    }
    str += " |";
    // "L" means the element holds its object; "-" means it holds only a definition (an id).
    for (int i = 0; i < p_collection.Count(); ++i)
        str += p_collection.Element(i)->DatabaseObject() ? " L" : " -";
    return str;
}

// Feature names each test feature "f" plus its id, so Feature(6) is called "f6", which the stream
// test reads back. The new object is counted in g_nLive until it is freed.
CTestFeature* Feature(uint32_t p_nId)
{
    return new CTestFeature(p_nId, ("f" + std::to_string(p_nId)).c_str());
}

// SCase pairs a trace name and an action on a fresh collection with the Describe text expected
// afterwards.
struct SCase {
    char const* m_szName;
    std::function<void(CDatabaseObjectCollection&)> m_act;
    char const* m_szExpected;
};

}  // namespace

TEST(DatabaseObjectCollection, EdgeCases)
{
    const SCase aCases[] = {
        {"insert at -1 goes first, at Count()-1 last",
         [](auto& c) {
             c.Add(Feature(2));
             // Inserting at -1 puts the feature before the existing 2.
             c.Insert(-1, Feature(1));
             // With two elements, Count()-1 is 1, yet the expected "1,2,3" shows that this insert
             // lands after the last element.
             c.Insert(c.Count() - 1, Feature(3));
             // A null insert adds no element: the expected result still has three.
             c.Insert(0, nullptr);
         },
         "1,2,3 | 1:0 2:1 3:2 | L L L"},
        {"AddDefinition: 0 refused, a present id keeps its index",
         [](auto& c) {
             // AddDefinition returns the element index, and -1 when it refuses the id.
             EXPECT_EQ(c.AddDefinition(0), -1);
             EXPECT_EQ(c.AddDefinition(7), 0);
             EXPECT_EQ(c.AddDefinition(8), 1);
             // Adding 7 again returns its existing index 0, and no element is added.
             EXPECT_EQ(c.AddDefinition(7), 0);
         },
         "7,8 | 7:0 8:1 | - -"},
        {"Add of a present id appends; the map keeps the first",
         [](auto& c) {
             c.Add(Feature(7));
             // A second 7 is appended at index 1, but IndexOf(7) stays 0.
             EXPECT_EQ(c.Add(Feature(7)), 1);
             // A null Add appends an element with id 0 and no object, shown as "0" and "-".
             c.Add(nullptr);
         },
         "7,7,0 | 7:0 | L L -"},
        {"removing an id-0 element before ids keeps IndexOf right",
         [](auto& c) {
             c.Add(Feature(0));
             c.AddDefinition(4);
             c.AddDefinition(5);
             // Removing index 0 shifts ids 4 and 5 from indexes 1 and 2 down to 0 and 1, and the
             // map must follow.
             c.RemoveAt(0);
         },
         "4,5 | 4:0 5:1 | - -"},
        {"SetItemId moves the first element of the old id to the next bearer",
         [](auto& c) {
             c.Add(Feature(5));
             c.Add(Feature(6));
             c.Add(Feature(5));
             // After renaming index 0 to 9, id 5 survives only at index 2, so IndexOf(5) must move
             // there.
             c.SetItemId(0, 9);
             EXPECT_EQ(c.Item(0)->Id(), 9u);
             // Renaming index 2 to 6 removes id 5 entirely; 6 keeps index 1, its first bearer.
             c.SetItemId(2, 6);
         },
         "9,6,6 | 9:0 6:1 | L L L"},
        {"SetItemId to an id present later maps the earlier element",
         [](auto& c) {
             c.AddDefinition(1);
             c.AddDefinition(2);
             // Id 2 was first at index 1, but after the change IndexOf(2) is expected to be 0, the
             // earlier element.
             c.SetItemId(0, 2);
         },
         "2,2 | 2:0 | - -"},
        {"Remove finds by id; id 0 never",
         [](auto& c) {
             CTestFeature* p = Feature(3);
             c.Add(p);
             c.AddDefinition(4);
             // Remove matches by id, so id 3 goes and id 4 stays.
             c.Remove(p);
             CTestFeature* pZero = Feature(0);
             c.Add(pZero);
             // The id-0 feature stays loaded after Remove, as "4,0 | 4:0 | - L" shows.
             c.Remove(pZero);
         },
         "4,0 | 4:0 | - L"},
        {"definitions from a text, from another collection and reversed",
         [](auto& c) {
             // Zero and the repeated 5 are dropped, leaving 3,5,12.
             c.AddDefinitions(CStringX("3,5,0,5,12"));
             CDatabaseObjectCollection other(CTestFeature::Class(), nullptr);
             other.AddDefinitions(CStringX("12,13"));
             // From other, only 13 is new, because 12 is already present.
             c.AddDefinitions(other);
             // Adding the collection's own definitions changes nothing.
             c.AddDefinitions(c);
             c.Reverse();
         },
         "13,12,5,3 | 13:0 12:1 5:2 3:3 | - - - -"},
        {"ClearUnloaded keeps loaded elements in order",
         [](auto& c) {
             c.AddDefinition(1);
             c.Add(Feature(2));
             c.AddDefinition(3);
             c.Add(Feature(4));
             // Index 3 is Feature(4); releasing its object makes it unloaded, so ClearUnloaded
             // removes ids 1, 3 and 4 and keeps 2.
             c.ReleaseObject(3);
             c.ClearUnloaded();
         },
         "2 | 2:0 | L"},
        {"definitions stream 3: 7, 0, 7 gives one unloaded 7",
         [](auto& c) {
             CByteStream stream;
             // The stream is a count of 3 followed by the ids 7, 0 and 7.
             for (int n : {3, 7, 0, 7})
                 stream.WriteInteger(n);
             stream.SetPosition(0);
             c.Add(Feature(1));
             // Loading replaces the existing Feature(1), skips 0 and drops the second 7, and still
             // reports success.
             EXPECT_TRUE(c.LoadDefinitionsFromByteStream(&stream));
         },
         "7 | 7:0 | -"},
    };
    for (SCase const& testCase : aCases) {
        SCOPED_TRACE(testCase.m_szName);
        // g_nLive counts live test objects. Comparing it after the collection's scope shows that
        // every feature handed to the collection was freed.
        const int nLive = g_nLive;
        {
            CDatabaseObjectCollection collection(CTestFeature::Class(), nullptr);
            testCase.m_act(collection);
            EXPECT_EQ(Describe(collection), testCase.m_szExpected);
        }
        EXPECT_EQ(g_nLive, nLive) << "objects left behind";
    }
}

TEST(DatabaseObjectCollection, AssignCopiesCachedAndUnloadedElementsAndDeepCopiesTheRest)
{
    CObjectManager manager;
    CDatabaseObjectCollection source(CTestFeature::Class(), &manager);
    CTestFeature* pCached = Feature(1);
    manager.AddObjectToCache(pCached);
    CTestFeature* pLoose = Feature(2);
    pLoose->m_strDescription = "loose";
    source.Add(pCached);
    source.Add(pLoose);
    source.AddDefinition(3);
    for (int i = 0; i < 3; ++i)
        source.SetTag(i, 10 + i);

    // The copy keeps the source's manager. The cached feature is shared and gains a reference
    // (RefCount 2). The uncached feature is deep copied with its tag reset to 0. The unloaded id
    // keeps its tag 12.
    CDatabaseObjectCollection copy(source);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.ObjectManager(), &manager);
    EXPECT_EQ(copy.Item(0), pCached);
    EXPECT_EQ(copy.Tag(0), 10);
    EXPECT_NE(copy.Item(1), pLoose);
    EXPECT_EQ(AsTest(copy.Item(1))->m_strDescription, "loose");
    EXPECT_EQ(copy.Item(1)->Id(), 2u);
    EXPECT_EQ(copy.Tag(1), 0);
    EXPECT_EQ(copy.ItemId(2), 3u);
    EXPECT_EQ(copy.Tag(2), 12);
    EXPECT_EQ(pCached->RefCount(), 2);

    // A collection assigned to itself stays as it was.
    copy.Assign(copy);
    EXPECT_EQ(Describe(copy), "1,2,3 | 1:0 2:1 3:2 | L L -");
    EXPECT_EQ(copy.Tag(2), 12);
    EXPECT_EQ(pCached->RefCount(), 2);
}

TEST(DatabaseObjectCollection, StreamFormsBoundCountsAndWriteWhatTheyWrote)
{
    CDatabaseObjectCollection collection(CTestFeature::Class(), nullptr);
    collection.Add(Feature(4));
    // Id 5 is unloaded and there is no manager, so it cannot be written.
    collection.AddDefinition(5);  // unloaded and no manager: cannot be written
    collection.Add(Feature(6));
    EXPECT_EQ(std::string(collection.Ids()), "4,5,6");
    // Only the two loaded elements are counted, ten bytes each.
    EXPECT_EQ(collection.StreamLength(), 2 * 10);

    for (bool bDeep : {false, true}) {
        SCOPED_TRACE(bDeep ? "deep" : "plain");
        CByteStream stream;
        // Both save forms return 2, the number of elements written, skipping id 5.
        EXPECT_EQ(bDeep ? collection.DeepSaveToByteStream(&stream) : collection.SaveToByteStream(&stream), 2);
        stream.SetPosition(0);
        CDatabaseObjectCollection read(CTestFeature::Class(), nullptr);
        EXPECT_TRUE(bDeep ? read.DeepLoadFromByteStream(&stream) : read.LoadFromByteStream(&stream));
        EXPECT_EQ(Describe(read), "4,6 | 4:0 6:1 | L L");
        EXPECT_STREQ(read.Item(1)->Name(), "f6");
    }

    // Counts far beyond the bytes: what is there is read, and the answer is false.
    const int nLive = g_nLive;
    CByteStream hostile;
    // The stream declares a count of 0x7FFFFFFF but holds only two ids after it.
    hostile.WriteInteger(0x7FFFFFFF);
    hostile.WriteInteger(9);
    hostile.WriteInteger(10);
    hostile.SetPosition(0);
    CDatabaseObjectCollection read(CTestFeature::Class(), nullptr);
    // The loader keeps the two ids that are there and returns false.
    EXPECT_FALSE(read.LoadDefinitionsFromByteStream(&hostile));
    EXPECT_EQ(std::string(read.Ids()), "9,10");
    hostile.SetPosition(0);
    EXPECT_FALSE(read.LoadFromByteStream(&hostile));
    // The declared count must not turn into that many elements.
    EXPECT_LE(read.Count(), 8);
    CByteStream negative;
    negative.WriteInteger(-5);
    negative.SetPosition(0);
    // A negative count is refused and leaves the collection empty.
    EXPECT_FALSE(read.LoadFromByteStream(&negative));
    EXPECT_EQ(read.Count(), 0);
    // None of the failed loads leaves an object behind.
    EXPECT_EQ(g_nLive, nLive);
}
