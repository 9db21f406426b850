// The object type manager: ids, registration and its failures, the registry
// file's grammar, and objects created by name and by id through runtime
// classes and through the test plugin's creator, with the errors of each
// failed creation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "duvuro/guerrobj.h"
#include "duvuro/gufileutl.h"
#include "duvuro/gulibrary.h"
#include "duvuro/guobject.h"
#include "duvuro/guobjecttypemanager.h"
#include "duvuro/os/guos.h"
#include "duvuro/os/os_test_support.h"

#ifndef DUVURO_TEST_PLUGIN
#error "DUVURO_TEST_PLUGIN names the test plugin"
#endif
#ifndef DUVURO_TEST_LIBRARY
#error "DUVURO_TEST_LIBRARY names the fixture library"
#endif

namespace os = duvuro::os;

class ManagerSquare : public GuDynObject {
    GU_DECLARE_DYNCREATE(ManagerSquare)
};
GU_IMPLEMENT_DYNCREATE(ManagerSquare, GuDynObject)

class ManagerShape : public GuDynObject {
    GU_DECLARE_DYNAMIC(ManagerShape)
};
GU_IMPLEMENT_DYNAMIC(ManagerShape, GuDynObject)

namespace {

using ostest::LibraryForm;

std::string N(const GuString& text) { return ostest::Narrow(static_cast<const GWCHAR*>(text)); }

std::string LastError()
{
    const GWCHAR* text = GuGetLastErrorDescription();
    return std::to_string(GuGetLastErrorCode()) + " " + (text ? ostest::Narrow(text) : std::string("<none>"));
}

// Loads through the system, counting the loads of each path.
class CountedLoads {
public:
    CountedLoads()
    {
        s_paths.clear();
        os::SetLibraryLoadHook(&Load);
    }
    ~CountedLoads() { os::SetLibraryLoadHook(nullptr); }
    CountedLoads(const CountedLoads&) = delete;
    CountedLoads& operator=(const CountedLoads&) = delete;
    static const std::vector<std::u16string>& Paths() { return s_paths; }

private:
    static os::LibraryHandle Load(const GWCHAR* path)
    {
        s_paths.push_back(path);
        os::SetLibraryLoadHook(nullptr);
        os::LibraryHandle module = os::LibraryLoad(path);
        os::SetLibraryLoadHook(&Load);
        return module;
    }
    static std::vector<std::u16string> s_paths;
};
std::vector<std::u16string> CountedLoads::s_paths;

template <typename F>
F* FunctionAt(void* p)
{
    F* f;
    std::memcpy(&f, &p, sizeof f);
    return f;
}

// The plugin's count of its objects still alive.
int PluginObjects()
{
    GuModuleHandle module = GuLibraryGetHandle(LibraryForm(DUVURO_TEST_PLUGIN).c_str());
    void* count = module ? GuLibraryGetSymbol(module, "typeplugin_LiveObjects") : nullptr;
    return count ? FunctionAt<int()>(count)() : -1;
}

} // namespace

// Ids come from one counter for the whole process: n, n + 1, and the next
// manager goes on from there.
TEST(GuObjectTypeManager, IdsSharedAcrossManagers)
{
    GuObjectTypeManager first;
    GuObjectTypeManager second;
    const uint64_t n = first.RegisterType(u"One", nullptr, u"lib.dll", nullptr);
    ASSERT_NE(n, 0u);
    EXPECT_EQ(GuObjectTypeManager::g_ObjectTypeCounter, n);
    EXPECT_EQ(first.RegisterType(u"Two", nullptr, u"lib.dll", u""), n + 1);
    EXPECT_EQ(second.RegisterType(u"One", nullptr, u"lib.dll", nullptr), n + 2);
    EXPECT_EQ(first.GetObjectTypeFromName(u"one"), n);
    EXPECT_EQ(second.GetObjectTypeFromName(u"ONE"), n + 2);
}

// Registration refuses what could never create, and a name registered again
// (in any case) names the new type while the old one keeps its id.
TEST(GuObjectTypeManager, RegistrationAndLookups)
{
    GuObjectTypeManager manager;
    const uint64_t before = GuObjectTypeManager::g_ObjectTypeCounter;
    EXPECT_EQ(manager.RegisterType(nullptr, nullptr, u"lib.dll", nullptr), 0u);
    EXPECT_EQ(manager.RegisterType(u"Shape", nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(manager.RegisterType(u"Shape", &ManagerShape::GuClassManagerShape, u"", nullptr), 0u);
    EXPECT_EQ(GuObjectTypeManager::g_ObjectTypeCounter, before);

    const uint64_t square = manager.RegisterType(u"Square", &ManagerSquare::GuClassManagerSquare, u"", nullptr);
    const uint64_t other = manager.RegisterType(u"SQUARE", nullptr, u"other.dll", u"x");
    ASSERT_NE(square, 0u);
    EXPECT_EQ(manager.GetObjectTypeFromName(u"square"), other);
    EXPECT_EQ(N(manager.GetLibraryNameFromTypeName(u"Square")), "other.dll");
    GuDynObject* object = manager.CreateObjectByType(square);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(&ManagerSquare::GuClassManagerSquare));
    EXPECT_EQ(object->GetType(), square);
    EXPECT_EQ(object->NbReferences(), 1u);
    object->Release();

    for (const GWCHAR* missing : {static_cast<const GWCHAR*>(nullptr), u"", u"Circle"}) {
        EXPECT_EQ(manager.GetObjectTypeFromName(missing), 0u);
        EXPECT_TRUE(manager.GetLibraryNameFromTypeName(missing).IsEmpty());
        EXPECT_FALSE(manager.UnregisterType(missing));
    }
    EXPECT_EQ(manager.CreateObjectByType(0), nullptr);
    EXPECT_EQ(manager.CreateObjectByType(GuObjectTypeManager::g_ObjectTypeCounter + 1), nullptr);

    // Removed, and destroyed (the leak check of the sanitized build sees a
    // record left behind); the name is gone, the earlier type's id stays.
    EXPECT_TRUE(manager.UnregisterType(u"square"));
    EXPECT_FALSE(manager.UnregisterType(u"Square"));
    EXPECT_EQ(manager.GetObjectTypeFromName(u"Square"), 0u);
    EXPECT_EQ(manager.CreateObjectByType(other), nullptr);
    object = manager.CreateObjectByType(square);
    ASSERT_NE(object, nullptr);
    object->Release();
}

// A copy takes the records over; each is destroyed once, and the source
// goes on registering.
TEST(GuObjectTypeManager, CopyTakesRecordsOver)
{
    GuObjectTypeManager source;
    const uint64_t id = source.RegisterType(u"Square", &ManagerSquare::GuClassManagerSquare, u"", nullptr);
    GuObjectTypeManager copy(source);
    EXPECT_EQ(copy.GetObjectTypeFromName(u"Square"), id);
    EXPECT_EQ(source.GetObjectTypeFromName(u"Square"), 0u);
    EXPECT_NE(source.RegisterType(u"Again", nullptr, u"", nullptr), 0u);

    GuObjectTypeManager assigned;
    assigned.RegisterType(u"Dropped", nullptr, u"", nullptr);
    assigned = copy;
    EXPECT_EQ(assigned.GetObjectTypeFromName(u"Square"), id);
    EXPECT_EQ(assigned.GetObjectTypeFromName(u"Dropped"), 0u);
    EXPECT_EQ(copy.GetObjectTypeFromName(u"Square"), 0u);
}

// The registry file's grammar: what counts, with the library and extra text
// each type gets.
TEST(GuObjectTypeManager, RegistryFile)
{
    ostest::TempFolder temp;
    ASSERT_TRUE(temp.Made());
    struct Row {
        const char* content;
        int count;
        const char* types; // "name=libraryxtra" of each type, in order
    };
    const Row rows[] = {
        {"", 0, ""},
        {"Object|A|x\r\nend\r\n", 0, ""},
        {"objectregistry\nlib.dll\nObject|A|x\nend\n", 0, ""},
        {"# before\nObjectRegistry of these types\n  lib.dll  \nObject|A|x\nend\n", 1, "A=lib.dll"},
        // The keyword in any case; a line of two fields, or of another
        // keyword, is ignored; further fields are too; empty fields drop.
        {"ObjectRegistry\r\nlib.dll\r\nobject|A|x\r\nOBJECT|B|y|more|fields\r\nObject|C\r\nType|D|z\r\n"
         "Object||E||w|\r\nend\r\n",
         3, "A=lib.dll B=lib.dll E=lib.dll"},
        {"ObjectRegistry\nfirst.dll\nObject|A|x\nend\nsecond.so\nObject|B|y\nend\n", 2, "A=first.dll B=second.so"},
        // A blank line after "end" names no library.
        {"ObjectRegistry\nfirst.dll\nObject|A|x\nend\n\n  \nsecond.so\nObject|B|y\nend\n", 2,
         "A=first.dll B=second.so"},
        // A block without "end": the next library line starts the next
        // block, and the last block may end with the file.
        {"ObjectRegistry\nfirst.dll\nObject|A|x\n\nsecond.so\nObject|B|y\nend\nthird.dll\nObject|C|z", 3,
         "A=first.dll B=second.so C=third.dll"},
        {"ObjectRegistry\nlib.dll\n", 0, ""},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const Row& row = rows[i];
        const std::u16string path = temp / (u"registry" + ostest::Widen(std::to_string(i)) + u".txt");
        ASSERT_TRUE(ostest::WriteFile(path, row.content));
        GuObjectTypeManager manager;
        EXPECT_EQ(manager.LoadRegistryFile(path.c_str()), row.count) << "row " << i;
        std::string types;
        for (const char* name : {"A", "B", "C", "D", "E"}) {
            const std::u16string wide = ostest::Widen(name);
            if (manager.GetObjectTypeFromName(wide.c_str()) == 0)
                continue;
            types += (types.empty() ? "" : " ") + std::string(name) + "=" +
                     N(manager.GetLibraryNameFromTypeName(wide.c_str()));
        }
        EXPECT_EQ(types, row.types) << "row " << i;
    }
    GuObjectTypeManager manager;
    EXPECT_EQ(manager.LoadRegistryFile((temp / u"missing.txt").c_str()), -1);
    EXPECT_EQ(manager.LoadRegistryFile(temp.Path().c_str()), -1);
    EXPECT_EQ(manager.LoadRegistryFile(nullptr), -1);
}

// Types of the plugin, listed in a registry file by the plugin's name in
// the manner of either system: created by name and by id, stamped with
// their id, used and freed here. Its library is loaded once, at the first
// creation. The failures record their errors.
TEST(GuObjectTypeManager, PluginObjects)
{
    ostest::TempFolder temp;
    ASSERT_TRUE(temp.Made());
    const std::u16string registry = temp / u"objects.reg";
    const std::string fixture = ostest::Narrow(LibraryForm(DUVURO_TEST_LIBRARY));
    ASSERT_TRUE(ostest::WriteFile(registry, "ObjectRegistry\r\nlibtypeplugin.so\r\nObject|Circle|round\r\n"
                                            "Object|Nothing|made by none\r\nend\r\n" +
                                                fixture +
                                                "\r\nObject|Plain|no creator\r\nend\r\n"
                                                "duvuro-no-such-library.dll\r\nObject|Ghost|missing\r\nend\r\n"));
    GuObjectTypeManager manager;
    CountedLoads loads;
    ASSERT_EQ(manager.LoadRegistryFile(registry.c_str()), 4);
    EXPECT_TRUE(loads.Paths().empty());
    const uint64_t circle = manager.GetObjectTypeFromName(u"circle");
    ASSERT_NE(circle, 0u);

    GuDynObject* byName = manager.CreateObjectByName(u"Circle", &GuDynObject::GuClassGuDynObject);
    ASSERT_NE(byName, nullptr) << LastError();
    const size_t loadsOfFirst = loads.Paths().size();
    EXPECT_GE(loadsOfFirst, 1u);
    GuDynObject* byId = manager.CreateObjectByType(circle);
    ASSERT_NE(byId, nullptr);
    EXPECT_EQ(loads.Paths().size(), loadsOfFirst);
    for (GuDynObject* object : {byName, byId}) {
        EXPECT_EQ(N(object->ToString()), "a circle made by the plugin");
        EXPECT_STREQ(object->GetRuntimeClass()->GetClassName(), "PluginCircle");
        EXPECT_EQ(object->GetType(), circle);
        EXPECT_FALSE(object->IsReferenceUsed());
    }
    EXPECT_EQ(PluginObjects(), 2);
    byName->OnDynamicDeletion();
    ASSERT_TRUE(byId->InitializeReference(false));
    byId->Release();
    EXPECT_EQ(PluginObjects(), 0);

    // Of another class than required: released, and error 5.
    GuResetError();
    EXPECT_EQ(manager.CreateObjectByName(u"Circle", &ManagerShape::GuClassManagerShape), nullptr);
    EXPECT_EQ(LastError(), "5 'ManagerShape' : Unsupported by the registered object");
    EXPECT_EQ(PluginObjects(), 0);

    struct Row {
        const GWCHAR* name;
        const char* error;
    };
    const Row rows[] = {
        {u"Plain", "4 'CreateObject' : function not found"},
        {u"Ghost", "4 'duvuro-no-such-library.dll' : module not found"},
        {u"Nothing", "10 "},
        {u"Square", "5 'Square' : No information found for this object name"},
        {nullptr, "5 '(nil)' : No information found for this object name"},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        GuResetError();
        EXPECT_EQ(manager.CreateObjectByName(rows[i].name, nullptr), nullptr) << "row " << i;
        EXPECT_EQ(LastError().substr(0, std::string(rows[i].error).size()), rows[i].error) << "row " << i;
    }
}
