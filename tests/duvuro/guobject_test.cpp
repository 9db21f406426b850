// Runtime classes and reference counting: type tests over a small hierarchy
// declared with the class macros, the counted life cycle, creation through
// records and descriptions.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "duvuro/guapplication.h"
#include "duvuro/guasciifile.h"
#include "duvuro/gubinfile.h"
#include "duvuro/gufile.h"
#include "duvuro/guobject.h"

// A named namespace: the macros define members that an unnamed one would
// flag as unused.
namespace guobject_test {

// Lives and deaths of the test objects, reset by each case.
int g_constructed = 0;
// Raised by the destructors that name it. TestPlain and TestThrowingConstructor don't, so creating
// or losing one of those leaves the figure unchanged.
int g_destroyed = 0;
// Raised by TestBase's hook, which TestDerived inherits. The refusing and the throwing overrides
// leave it alone.
int g_creationCalls = 0;

// The counters are globals shared by the whole test program, and cases that don't read them still
// leave them changed. A case that checks one has to call this first, or its result depends on
// which cases ran before it.
void ResetCounts() { g_constructed = g_destroyed = g_creationCalls = 0; }

class TestBase : public GuDynObject {
    GU_DECLARE_DYNCREATE(TestBase)
public:
    // Copying goes through the implicit copy constructor, which doesn't come here, so a copied
    // TestBase raises g_destroyed without having raised g_constructed.
    TestBase() { ++g_constructed; }
    ~TestBase() override { ++g_destroyed; }

protected:
    bool OnDynamicCreation() override
    {
        ++g_creationCalls;
        return true;
    }
};

// Inherits the counting constructor, destructor and hook, so one TestDerived moves each counter
// exactly as one TestBase would.
class TestDerived : public TestBase {
    GU_DECLARE_DYNCREATE(TestDerived)
};

// Counted but not creatable from its record.
class TestSibling : public GuDynObject {
    GU_DECLARE_DYNAMIC(TestSibling)
public:
    ~TestSibling() override { ++g_destroyed; }
};

// Creatable, but not a GuDynObject.
class TestPlain : public GuObject {
    GU_DECLARE_DYNCREATE(TestPlain)
};

// Fails before an object exists. C++ runs no destructor for a class whose own constructor threw,
// which is why none is counted here.
class TestThrowingConstructor : public GuDynObject {
    GU_DECLARE_DYNCREATE(TestThrowingConstructor)
public:
    TestThrowingConstructor() { throw std::runtime_error("refused"); }
};

// The constructor succeeds and the hook then throws, so a finished object has to be destroyed on
// the way out; the destructor makes that visible. The thrown value is an int, which a handler for
// std::exception would not catch.
class TestThrowingCreation : public GuDynObject {
    GU_DECLARE_DYNCREATE(TestThrowingCreation)
public:
    ~TestThrowingCreation() override { ++g_destroyed; }

protected:
    bool OnDynamicCreation() override { throw 42; }
};

// The quiet counterpart of the throwing hook: the object is complete, the hook answers false, and
// the creating code has to dispose of it.
class TestRefusing : public GuDynObject {
    GU_DECLARE_DYNCREATE(TestRefusing)
public:
    ~TestRefusing() override { ++g_destroyed; }

protected:
    bool OnDynamicCreation() override { return false; }
};

// GuDynObject is not the first base, so the object does not start its
// storage block.
struct Padding {
    virtual ~Padding() {}
    // Gives the base real size. With an 8-byte virtual table pointer Padding takes 8 + 3 * 8 = 32
    // bytes, which pushes the GuDynObject part that far into the object.
    long long pad[3] = {1, 2, 3};
};

// A GuDynObject pointer to this object differs from the address that new returned. Code that freed
// the storage by that pointer, without going through the virtual destructor, would pass a wrong
// address.
class TestSecondBase : public Padding, public GuDynObject {
    GU_DECLARE_DYNCREATE(TestSecondBase)
public:
    ~TestSecondBase() override { ++g_destroyed; }
};

// The second argument names the class whose record comes next in the chain, and the kind tests
// follow these links. TestDerived therefore has to name TestBase, not GuDynObject, and
// TestSecondBase names GuDynObject because Padding has no record.
GU_IMPLEMENT_DYNCREATE(TestBase, GuDynObject)
GU_IMPLEMENT_DYNCREATE(TestDerived, TestBase)
GU_IMPLEMENT_DYNAMIC(TestSibling, GuDynObject)
GU_IMPLEMENT_DYNCREATE(TestPlain, GuObject)
GU_IMPLEMENT_DYNCREATE(TestThrowingConstructor, GuDynObject)
GU_IMPLEMENT_DYNCREATE(TestThrowingCreation, GuDynObject)
GU_IMPLEMENT_DYNCREATE(TestRefusing, GuDynObject)
GU_IMPLEMENT_DYNCREATE(TestSecondBase, GuDynObject)

std::u16string Text(const GuString& s) { return std::u16string(static_cast<const GWCHAR*>(s)); }

} // namespace guobject_test

using namespace guobject_test;

TEST(GuRuntimeClass, RecordsFromTheMacros)
{
    const GuRuntimeClass& r = TestDerived::GuClassTestDerived;
    EXPECT_STREQ(r.GetClassName(), "TestDerived");
    EXPECT_EQ(r.GetObjectSize(), sizeof(TestDerived));
    EXPECT_EQ(r.GetBaseRuntimeClass(), &TestBase::GuClassTestBase);
    EXPECT_EQ(r.GetObjectTypeName(), nullptr);
    EXPECT_TRUE(r.IsDynamicCreationEnabled());
    EXPECT_FALSE(TestSibling::GuClassTestSibling.IsDynamicCreationEnabled());
    EXPECT_EQ(GuObject::GuClassGuObject.GetBaseRuntimeClass(), nullptr);
    EXPECT_EQ(GuDynObject::GuClassGuDynObject.GetBaseRuntimeClass(), &GuObject::GuClassGuObject);
    EXPECT_STREQ(GuDynObject::GuClassGuDynObject.GetClassName(), "GuDynObject");

    TestDerived d;
    const GuObject& asObject = d;
    // GetRuntimeClass finds the real class even through a GuObject reference. GetBaseRuntimeClass
    // depends on the static type of the expression: d answers with TestBase's record, while
    // asObject, the same object, answers null.
    EXPECT_EQ(asObject.GetRuntimeClass(), &TestDerived::GuClassTestDerived);
    EXPECT_EQ(d.GetBaseRuntimeClass(), &TestBase::GuClassTestBase);
    EXPECT_EQ(asObject.GetBaseRuntimeClass(), nullptr) << "GuObject's own answer";
    GuDynObject plainDyn;
    EXPECT_EQ(plainDyn.GetRuntimeClass(), &GuDynObject::GuClassGuDynObject);
    EXPECT_EQ(plainDyn.GetBaseRuntimeClass(), &GuObject::GuClassGuObject);
}

TEST(GuRuntimeClass, CastsAndKindTests)
{
    TestBase base;
    TestDerived derived;
    TestSibling sibling;
    TestPlain plain;
    // The order has to match the rows of the expected table, and the order of records its columns.
    // The trailing null record checks that no object counts as a kind of nothing.
    GuObject* objects[] = {&base, &derived, &sibling, &plain};
    const GuRuntimeClass* records[] = {&GuObject::GuClassGuObject,       &GuDynObject::GuClassGuDynObject,
                                       &TestBase::GuClassTestBase,       &TestDerived::GuClassTestDerived,
                                       &TestSibling::GuClassTestSibling, nullptr};
    // expected[object][record]: whether the cast keeps the object.
    const bool expected[4][6] = {
        {true, true, true, false, false, false},  // TestBase
        {true, true, true, true, false, false},   // TestDerived
        {true, true, false, false, true, false},  // TestSibling
        {true, false, false, false, false, false} // TestPlain
    };
    // Runs 4 * 6 = 24 pairs through four routes that must agree. For o = 2 and r = 2, a
    // TestSibling against TestBase's record, the cast gives null and the three tests give false:
    // sharing GuDynObject as an ancestor is not enough.
    for (int o = 0; o < 4; ++o) {
        for (int r = 0; r < 6; ++r) {
            const bool want = expected[o][r];
            EXPECT_EQ(GuDynamicCast(records[r], objects[o]), want ? objects[o] : nullptr) << "row " << o << "," << r;
            EXPECT_EQ(objects[o]->IsKindOf(records[r]), want) << "row " << o << "," << r;
            EXPECT_EQ(objects[o]->IsDerivedFrom(records[r]), want) << "row " << o << "," << r;
            EXPECT_EQ(GuIsKindOf(objects[o]->GetRuntimeClass(), records[r]), want) << "row " << o << "," << r;
        }
    }
    // Null objects and null classes stand outside the table because its loop calls methods on each
    // object.
    EXPECT_EQ(GuDynamicCast(&GuObject::GuClassGuObject, nullptr), nullptr);
    EXPECT_FALSE(GuIsKindOf(nullptr, &GuObject::GuClassGuObject));
    EXPECT_FALSE(GuIsKindOf(nullptr, nullptr));
}

TEST(GuRuntimeClass, DerivationByName)
{
    // The near misses differ from "GuDynObject" by one letter's case, a missing last letter and an
    // extra one, so a comparison that ignored case or matched a prefix would fail a row. The last
    // row shows that a class counts as derived from itself.
    struct Row {
        const GuRuntimeClass* record;
        const char* name;
        bool expected;
    } rows[] = {
        {&TestDerived::GuClassTestDerived, "GuDynObject", true},
        {&TestDerived::GuClassTestDerived, "TestDerived", true},
        {&TestDerived::GuClassTestDerived, "TestBase", true},
        {&TestDerived::GuClassTestDerived, "GuObject", true},
        {&TestDerived::GuClassTestDerived, "GuDynobject", false},
        {&TestDerived::GuClassTestDerived, "GuDynObjec", false},
        {&TestDerived::GuClassTestDerived, "GuDynObjects", false},
        {&TestDerived::GuClassTestDerived, "TestSibling", false},
        {&TestDerived::GuClassTestDerived, nullptr, false},
        {&TestPlain::GuClassTestPlain, "GuDynObject", false},
        {&GuObject::GuClassGuObject, "GuObject", true},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(rows[i].record->IsDerivedFrom(rows[i].name), rows[i].expected) << "row " << i;
    // IsDerivedFrom accepts a name or a record, so a bare nullptr would not say which overload is
    // meant. The cast picks the record one; the null name is covered by a row above.
    EXPECT_FALSE(TestBase::GuClassTestBase.IsDerivedFrom(static_cast<const GuRuntimeClass*>(nullptr)));
}

// The library's own records of the file classes and the application: their
// chains, and that none of them can be created from its record.
TEST(GuRuntimeClass, LibraryRecords)
{
    const GuRuntimeClass& file = GuFile::GuClassGuFile;
    const GuRuntimeClass& ascii = GuAsciiFile::GuClassGuAsciiFile;
    const GuRuntimeClass& bin = GuBinFile::GuClassGuBinFile;
    const GuRuntimeClass& app = GuApplication::GuClassGuApplication;

    struct Shape {
        const GuRuntimeClass* record;
        const char* name;
        const GuRuntimeClass* base;
    } shapes[] = {
        {&file, "GuFile", &GuDynObject::GuClassGuDynObject},
        {&ascii, "GuAsciiFile", &file},
        {&bin, "GuBinFile", &file},
        {&app, "GuApplication", &GuObject::GuClassGuObject},
    };
    // The bases are compared by address, so each link must lead to the very record that the base
    // class exposes, not to one with an equal name. Both creation routes are tried, since each has
    // to answer null for a class without a creation function.
    for (size_t i = 0; i < sizeof shapes / sizeof shapes[0]; ++i) {
        const GuRuntimeClass* r = shapes[i].record;
        EXPECT_STREQ(r->GetClassName(), shapes[i].name) << "row " << i;
        EXPECT_EQ(r->GetBaseRuntimeClass(), shapes[i].base) << "row " << i;
        EXPECT_EQ(r->GetObjectTypeName(), nullptr) << "row " << i;
        EXPECT_FALSE(r->IsDynamicCreationEnabled()) << "row " << i;
        EXPECT_EQ(r->CreateDynObject(), nullptr) << "row " << i;
        EXPECT_EQ(GuDynObject::DynamicCreateObject(r), nullptr) << "row " << i;
    }
    EXPECT_EQ(file.GetObjectSize(), sizeof(GuFile));
    EXPECT_EQ(app.GetObjectSize(), sizeof(GuApplication));

    struct Row {
        const GuRuntimeClass* record;
        const char* name;
        bool expected;
    } rows[] = {
        {&file, "GuDynObject", true},  {&file, "GuFile", true},        {&file, "GuObject", true},
        {&file, "GuDynobject", false}, {&file, "guDynObject", false},  {&file, "GUFILE", false},
        {&file, "GuAsciiFile", false}, {&ascii, "GuDynObject", true},  {&ascii, "GuFile", true},
        {&ascii, "GuAsciiFile", true}, {&ascii, "GuDYNObject", false}, {&ascii, "GuBinFile", false},
        {&bin, "GuDynObject", true},   {&bin, "GuFile", true},         {&bin, "GuDynObjecT", false},
        {&bin, "GuAsciiFile", false},  {&app, "GuApplication", true},  {&app, "GuObject", true},
        {&app, "GuDynObject", false},  {&app, "guapplication", false}, {&app, "Guobject", false},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        EXPECT_EQ(rows[i].record->IsDerivedFrom(rows[i].name), rows[i].expected) << "row " << i;

    // The same questions put by record instead of by name. This one crosses two links, from
    // GuAsciiFile to GuFile to GuDynObject.
    EXPECT_TRUE(ascii.IsDerivedFrom(&GuDynObject::GuClassGuDynObject));
    EXPECT_FALSE(app.IsDerivedFrom(&GuDynObject::GuClassGuDynObject));
    // Kinship runs one way: a binary file is a file, but a file is not a binary file.
    EXPECT_TRUE(GuIsKindOf(&bin, &file));
    EXPECT_FALSE(GuIsKindOf(&file, &bin));
}

TEST(GuDynObject, UncountedIgnoresAddRefAndRelease)
{
    ResetCounts();
    TestBase* object = new TestBase;
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(object->IsReferenceUsed());
    EXPECT_EQ(object->GetReferenceCounter(), 0xFFFFFFFFu);
    EXPECT_EQ(GuDynObject::INVALID_REFERENCE, 0xFFFFFFFFu);
    // Each round releases twice for one AddRef, six against three in all, so any real counting
    // would drift. The marker is the largest 32-bit value, and an AddRef that added to it would
    // wrap to 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(object->AddRef(), 0xFFFFFFFFu);
        EXPECT_EQ(object->Release(), 0xFFFFFFFFu);
        EXPECT_EQ(object->Release(), 0xFFFFFFFFu);
    }
    EXPECT_EQ(g_destroyed, 0) << "an uncounted object survives Release";
    EXPECT_EQ(object->GetType(), 0u);
    // Release has no effect on an uncounted object, so its owner has to delete it directly.
    delete object;
    EXPECT_EQ(g_destroyed, 1);
}

TEST(GuDynObject, CountedLifeCycle)
{
    ResetCounts();
    TestBase* object = new TestBase;
    ASSERT_NE(object, nullptr);
    // Counting starts at 1, the reference of whoever made the call, and false skips the creation
    // hook. The two AddRef calls bring it to 3, so three Release calls are needed: 2, 1, then 0.
    EXPECT_TRUE(object->InitializeReference(false));
    EXPECT_EQ(g_creationCalls, 0);
    EXPECT_TRUE(object->IsReferenceUsed());
    EXPECT_EQ(object->NbReferences(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->AddRef(), 3u);
    // A counted object keeps its count and is not created again.
    EXPECT_TRUE(object->InitializeReference(true));
    EXPECT_EQ(object->NbReferences(), 3u);
    EXPECT_EQ(g_creationCalls, 0);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    // The object is gone after this call, so what follows may look at the global counter but not
    // at the object.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1) << "the last Release disposes of the object";
}

TEST(GuDynObject, InitializeReferenceCanCallCreation)
{
    ResetCounts();
    TestBase* accepted = new TestBase;
    EXPECT_TRUE(accepted->InitializeReference(true));
    EXPECT_EQ(g_creationCalls, 1);
    EXPECT_EQ(accepted->Release(), 0u);

    // The creation hook's refusal is the result, but the object is counted.
    TestRefusing* refused = new TestRefusing;
    // A false result doesn't mean there is nothing to clean up: the caller still holds one
    // reference and has to release it, or the object leaks.
    EXPECT_FALSE(refused->InitializeReference(true));
    EXPECT_EQ(refused->NbReferences(), 1u);
    EXPECT_EQ(refused->Release(), 0u);
    // One from the accepted object and one from the refused one.
    EXPECT_EQ(g_destroyed, 2);
}

TEST(GuDynObject, DeletingACountedObjectProceeds)
{
    ResetCounts();
    TestBase* object = new TestBase;
    object->InitializeReference(false);
    // Brings the count to 2, so the delete happens while references are still outstanding.
    object->AddRef();
    delete object; // reported, not refused
    EXPECT_EQ(g_destroyed, 1);
}

TEST(GuDynObject, ObjectBehindAnotherBase)
{
    ResetCounts();
    TestSecondBase* made = new TestSecondBase;
    ASSERT_NE(made, nullptr);
    made->InitializeReference(false);
    EXPECT_EQ(made->Release(), 0u); // the sanitizer checks the block freed
    EXPECT_EQ(g_destroyed, 1);

    // The result is already a pointer to the GuDynObject part and carries one reference, so
    // Release has to find its way back to the start of the block from there. The counters were not
    // reset in between, hence 2 below.
    GuDynObject* created = GuDynObject::DynamicCreateObject(&TestSecondBase::GuClassTestSecondBase);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->Release(), 0u);
    EXPECT_EQ(g_destroyed, 2);
}

TEST(GuDynObject, CreationThroughRecords)
{
    ResetCounts();
    // The object arrives counted, with its single reference belonging to the caller; a further
    // InitializeReference is not needed before Release.
    GuDynObject* object = GuDynObject::DynamicCreateObject(&TestDerived::GuClassTestDerived);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClass(), &TestDerived::GuClassTestDerived);
    EXPECT_EQ(object->NbReferences(), 1u);
    EXPECT_EQ(g_constructed, 1);
    // The class's CreateDynObject and the counting step each run the hook.
    EXPECT_EQ(g_creationCalls, 2);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);

    // The record alone gives an uncounted object.
    GuObject* plain = TestBase::GuClassTestBase.CreateDynObject();
    ASSERT_NE(plain, nullptr);
    // The cast down is valid because TestBase's own record made the object. The method is out of
    // reach through the GuObject pointer that CreateDynObject returns.
    EXPECT_FALSE(static_cast<TestBase*>(plain)->IsReferenceUsed());
    delete plain;
    // A record can create a class outside GuDynObject. DynamicCreateObject refuses the same record
    // in the next case, as it has to return a GuDynObject.
    GuObject* notDyn = TestPlain::GuClassTestPlain.CreateDynObject();
    ASSERT_NE(notDyn, nullptr);
    EXPECT_EQ(notDyn->GetRuntimeClass(), &TestPlain::GuClassTestPlain);
    delete notDyn;
}

TEST(GuDynObject, CreationFailuresGiveNoObject)
{
    ResetCounts();
    const GuRuntimeClass* refused[] = {
        nullptr,
        &GuObject::GuClassGuObject,
        &GuDynObject::GuClassGuDynObject,
        &TestSibling::GuClassTestSibling, // no creation function
        &TestPlain::GuClassTestPlain,     // not a GuDynObject
        &TestThrowingConstructor::GuClassTestThrowingConstructor,
        &TestThrowingCreation::GuClassTestThrowingCreation,
        &TestRefusing::GuClassTestRefusing,
    };
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i)
        EXPECT_EQ(GuDynObject::DynamicCreateObject(refused[i]), nullptr) << "row " << i;
    // Has to come before the direct calls below, which build and destroy more objects. The two are
    // TestThrowingCreation and TestRefusing; TestThrowingConstructor was never completed, so no
    // destructor of its own ran.
    EXPECT_EQ(g_destroyed, 2) << "the refused and the throwing hook's objects were destroyed";

    // The record catches what the creation function throws; the function
    // itself lets it through, having freed the storage.
    EXPECT_EQ(TestThrowingConstructor::GuClassTestThrowingConstructor.CreateDynObject(), nullptr);
    EXPECT_EQ(TestThrowingCreation::GuClassTestThrowingCreation.CreateDynObject(), nullptr);
    EXPECT_EQ(TestSibling::GuClassTestSibling.CreateDynObject(), nullptr);
    // Calls the class's static function directly, without the record that would turn the exception
    // into null. A refusal is not an exception, so the next line gets null even on this route.
    EXPECT_THROW(TestThrowingConstructor::CreateDynObject(), std::runtime_error);
    EXPECT_EQ(TestRefusing::CreateDynObject(), nullptr);
}

TEST(GuDynObject, ToStringShowsTheCount)
{
    TestBase* object = new TestBase;
    EXPECT_EQ(Text(object->ToString()), u"TestBase");
    // The qualified name bypasses virtual dispatch and reaches GuObject's version, which gives the
    // class name alone. Repeated below at a count of 2, it shows that counting leaves that version
    // unchanged.
    EXPECT_EQ(Text(object->GuObject::ToString()), u"TestBase");
    object->InitializeReference(false);
    EXPECT_EQ(Text(object->ToString()), u"TestBase : 1 reference(s)");
    object->AddRef();
    EXPECT_EQ(Text(object->ToString()), u"TestBase : 2 reference(s)");
    EXPECT_EQ(Text(object->GuObject::ToString()), u"TestBase");
    // Two calls for a count of 2: the second one disposes of the object.
    object->Release();
    object->Release();

    TestPlain plain;
    EXPECT_EQ(Text(plain.ToString()), u"TestPlain");
    GuObject bare;
    EXPECT_EQ(Text(bare.ToString()), u"GuObject");
}

TEST(GuDynObject, CopiesStartUncounted)
{
    ResetCounts();
    TestBase* object = new TestBase;
    object->InitializeReference(false);
    // The copy lives on the stack. Had it taken over the count of 1, it would claim a reference
    // nobody holds, and its destruction at the end of the scope would be that of a counted object.
    TestBase copy(*object);
    EXPECT_FALSE(copy.IsReferenceUsed());
    EXPECT_EQ(object->Release(), 0u);
}

TEST(GuDynObject, CountingFromSeveralThreads)
{
    ResetCounts();
    TestBase* object = new TestBase;
    // This first reference is held by the main thread throughout, so the count can't fall to 0
    // while the workers run and none of their Release calls disposes of the object.
    object->InitializeReference(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([object] {
            // Four threads make 4 * 20000 = 80000 balanced pairs. If an increment or decrement
            // were lost between threads, the count would be unlikely to end at exactly 1.
            for (int i = 0; i < 20000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    // Joining comes before the checks so that the count is final when read, and before the vector
    // goes away, because destroying a thread that is still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(object->NbReferences(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}
