// Any bytes read as a collection's stream forms (ids only, objects, deep
// objects) and as an id text without harm; what a collection read saves
// again reads back to the same collection.
#include "features/DatabaseObjectCollection.h"
#include "foundation/ByteStream.h"
#include "foundation/StringX.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// An object whose stream form is its id and a counted name.
class CNamed : public CDatabaseObject {
public:
    CNamed() { m_runtimeClass = Class(); }
    static CDatabaseObject* Create() { return new CNamed(); }
    static CRuntimeClass const& Class()
    {
        static const CRuntimeClass s_class("CNamed", &CNamed::Create);
        return s_class;
    }
    void LoadFromByteStream(CByteStream* p_pStream) override
    {
        CDatabaseObject::LoadFromByteStream(p_pStream);
        CAsciiString* pstr = p_pStream->ReadString();
        SetName(*pstr);
        delete pstr;
    }
    void SaveToByteStream(CByteStream* p_pStream) override
    {
        CDatabaseObject::SaveToByteStream(p_pStream);
        p_pStream->WriteString(Name());
    }
};

std::string Describe(CDatabaseObjectCollection& p_collection)
{
    std::string str = std::string(p_collection.DefinitionsAsString()) + "|";
    for (int i = 0; i < p_collection.Count(); ++i)
        if (CDatabaseObject* p = p_collection.Element(i)->DatabaseObject())
            str += std::string(p->Name()) + "|";
    return str;
}

void Check(bool p_b)
{
    if (!p_b)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* p_data, size_t p_nSize)
{
    if (p_nSize > (1u << 20))
        return 0;
    CByteStream stream;
    stream.Write(p_data, static_cast<int>(p_nSize));

    CDatabaseObjectCollection collection(CNamed::Class(), nullptr);
    for (int nForm = 0; nForm < 3; ++nForm) {
        stream.SetPosition(0);
        const bool bWhole = nForm == 0   ? collection.LoadDefinitionsFromByteStream(&stream)
                            : nForm == 1 ? collection.LoadFromByteStream(&stream)
                                         : collection.DeepLoadFromByteStream(&stream);
        Check(collection.Count() <= static_cast<int>(p_nSize));
        for (int i = 0; i < collection.Count(); ++i)
            Check(collection.IndexOf(collection.ItemId(i)) <= i);

        // Saved and read again, the collection is the same, and whole.
        CByteStream saved;
        if (nForm == 0)
            collection.SaveDefinitionsToByteStream(&saved);
        else
            collection.SaveToByteStream(&saved);
        saved.SetPosition(0);
        CDatabaseObjectCollection reread(CNamed::Class(), nullptr);
        Check(nForm == 0 ? reread.LoadDefinitionsFromByteStream(&saved) : reread.LoadFromByteStream(&saved));
        if (bWhole || nForm == 0)
            Check(Describe(reread) == Describe(collection));
        Check(saved.Position() == saved.GetSize());
    }

    // The same bytes as a text of ids; every id taken is non-zero and unique.
    CDatabaseObjectCollection fromText(CNamed::Class(), nullptr);
    fromText.AddDefinitions(CStringX(reinterpret_cast<char const*>(p_data), static_cast<int>(p_nSize)));
    for (int i = 0; i < fromText.Count(); ++i)
        Check(fromText.ItemId(i) != 0 && fromText.IndexOf(fromText.ItemId(i)) == i);
    CDatabaseObjectCollection copy(fromText);
    copy.AddDefinitions(CStringX(copy.Ids()));
    Check(copy.Count() == fromText.Count());
    return 0;
}
