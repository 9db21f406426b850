// GuSharedMemory: the full name, the creator's and the opener's views of
// one area, and what each operation refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "duvuro/gusharedmemory.h"
#include "duvuro/sync_test_support.h"

using synctest::UniqueName;

// Three objects follow one area through its life: made creates it, opened maps it by the same base
// name, and second can create it only after both holders have closed. The last checks depend on
// the order of the Close calls.
TEST(GuSharedMemory, CreateAndOpenShareOneArea)
{
    const std::u16string base = UniqueName("sm");
    const GuString name(base.c_str());
    GuSharedMemory made;
    EXPECT_FALSE(made.IsInitialized());
    EXPECT_EQ(made.GetSharedBlock(), nullptr);
    ASSERT_TRUE(made.Create(name, 5000));
    EXPECT_TRUE(made.IsInitialized());
    EXPECT_EQ(std::u16string(static_cast<const GWCHAR*>(made.GetName())), base + u"_SM");
    unsigned char* bytes = static_cast<unsigned char*>(made.GetSharedBlock());
    for (unsigned i = 0; i < 5000; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // The four bytes land at offsets 4990 to 4993, near the end of the 5000, so the opener's view
    // must reach that far too. No terminator is copied, hence memcmp below.
    std::memcpy(bytes + 4990, "tail", 4);

    GuSharedMemory opened;
    ASSERT_TRUE(opened.Open(name, false));
    EXPECT_EQ(std::memcmp(static_cast<unsigned char*>(opened.GetSharedBlock()) + 4990, "tail", 4), 0);
    EXPECT_FALSE(opened.Open(name, false)) << "mapped already";
    EXPECT_FALSE(made.Create(name, 5000)) << "mapped already";

    GuSharedMemory second;
    EXPECT_FALSE(second.Create(name, 5000)) << "the area exists";
    made.Close();
    EXPECT_FALSE(made.IsInitialized());
    EXPECT_TRUE(made.GetName().IsEmpty());
    EXPECT_FALSE(second.Create(name, 5000)) << "the opener still holds it";
    opened.Close();
    opened.Close();
    EXPECT_TRUE(second.Create(name, 5000)) << "the last holder freed the name";
}

TEST(GuSharedMemory, RefusedWithoutNameOrArea)
{
    GuSharedMemory m;
    EXPECT_FALSE(m.Create(GuString(), 64));
    EXPECT_FALSE(m.Open(GuString(), true));
    EXPECT_FALSE(m.Open(GuString(UniqueName("none").c_str()), true));
    EXPECT_FALSE(m.IsInitialized());
    // With no area mapped even offset 0 and length 0 fail; the same arguments succeed on a mapped
    // area.
    EXPECT_FALSE(m.Synchronize(0, 0));
}

TEST(GuSharedMemory, SynchronizeBounds)
{
    GuSharedMemory made;
    ASSERT_TRUE(made.Create(GuString(UniqueName("sm").c_str()), 1000));
    GuSharedMemory opened;
    // Open adds the "_SM" suffix itself, so its three units are cut from the full name to get the
    // base name back.
    ASSERT_TRUE(
        opened.Open(GuString(static_cast<const GWCHAR*>(made.GetName())).Left(made.GetName().GetLength() - 3), true));
    struct Row {
        GuSharedMemory* m;
        // A range is cut at the creator's size: offset 990 with length 500 would end at 1490, so
        // 10 bytes up to 1000 remain.
        uint64_t offset, length;
        bool result;
    };
    const Row rows[] = {
        {&made, 0, 0, true},     // the whole area
        {&made, 10, 20, true},   //
        {&made, 990, 500, true}, // cut at the size
        {&made, 1000, 1, true},  // at the end: nothing to flush
        {&made, 1001, 1, false}, // beyond the size
        {&made, 5000, 0, false}, // length 0 is the size, beyond too
        {&opened, 0, 0, true},   // an opened area has size 0: nothing flushed
        {&opened, 1, 1, false},  //
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.m->Synchronize(r.offset, r.length), r.result)
            << (r.m == &made ? "made " : "opened ") << r.offset << "+" << r.length;
}
