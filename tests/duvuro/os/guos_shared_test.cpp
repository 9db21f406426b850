// The operating-system layer's shared-memory areas: one area per name while
// anyone holds it, zero bytes in a new one, a fresh one after the last
// holder, the names refused, and (POSIX) the owner-only file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/os/guos.h"
#include "duvuro/ipc_test_support.h"
#include "duvuro/sync_test_support.h"

#ifndef _WIN32
#include <filesystem>
#endif

namespace os = duvuro::os;
using synctest::UniqueName;

namespace {

// An area handle and its view, given back at the end of a test.
struct Held {
    os::SharedArea* area = nullptr;
    void* view = nullptr;
    uint64_t size = 0;
    ~Held() { Release(); }
    void Release()
    {
        if (view)
            os::SharedMemoryUnmap(view, size);
        if (area)
            os::SharedMemoryClose(area);
        view = nullptr;
        area = nullptr;
    }
    unsigned char* Bytes() { return static_cast<unsigned char*>(view); }
};

} // namespace

TEST(OsShared, CreatorAndOpenerShareTheBytes)
{
    const std::u16string name = UniqueName("shm");
    const uint64_t kSize = 10000; // not a whole number of pages
    Held made;
    made.area = os::SharedMemoryCreate(name.c_str(), kSize);
    ASSERT_NE(made.area, nullptr);
    made.view = os::SharedMemoryMap(made.area, true, &made.size);
    ASSERT_NE(made.view, nullptr);
    ASSERT_GE(made.size, kSize);
    EXPECT_TRUE(std::all_of(made.Bytes(), made.Bytes() + kSize, [](unsigned char c) { return c == 0; }));

    Held opened;
    opened.area = os::SharedMemoryOpen(name.c_str());
    ASSERT_NE(opened.area, nullptr);
    opened.view = os::SharedMemoryMap(opened.area, false, &opened.size);
    ASSERT_NE(opened.view, nullptr);
    ASSERT_GE(opened.size, kSize);
    made.Bytes()[0] = 0x11;
    made.Bytes()[kSize - 1] = 0x22;
    EXPECT_TRUE(os::SharedMemoryFlush(made.Bytes() + 100, 5000));
    EXPECT_EQ(opened.Bytes()[0], 0x11);
    EXPECT_EQ(opened.Bytes()[kSize - 1], 0x22);

    // A second create of a held name fails, whoever holds it.
    errno = 0;
    EXPECT_EQ(os::SharedMemoryCreate(name.c_str(), kSize), nullptr);
    EXPECT_EQ(errno, EEXIST);
    made.Release();
    EXPECT_EQ(os::SharedMemoryCreate(name.c_str(), kSize), nullptr) << "the opener still holds it";
}

TEST(OsShared, LastHolderFreesTheName)
{
    const std::u16string name = UniqueName("shm");
    {
        Held made;
        made.area = os::SharedMemoryCreate(name.c_str(), 4096);
        ASSERT_NE(made.area, nullptr);
        made.view = os::SharedMemoryMap(made.area, true, &made.size);
        ASSERT_NE(made.view, nullptr);
        std::memset(made.view, 0x7F, 4096);
        // The view outlives the handle, but no longer holds the name.
        os::SharedMemoryClose(made.area);
        made.area = nullptr;
        errno = 0;
        EXPECT_EQ(os::SharedMemoryOpen(name.c_str()), nullptr);
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(made.Bytes()[4095], 0x7F);
    }
    Held again;
    again.area = os::SharedMemoryCreate(name.c_str(), 4096);
    ASSERT_NE(again.area, nullptr);
    again.view = os::SharedMemoryMap(again.area, true, &again.size);
    ASSERT_NE(again.view, nullptr);
    EXPECT_EQ(again.Bytes()[0], 0) << "a new area, not the old one";
    EXPECT_EQ(again.Bytes()[4095], 0);
}

TEST(OsShared, RefusedNamesAndSizes)
{
    const std::u16string longest(260, u'n');
    const std::u16string tooLong(261, u'n');
    const std::u16string missing = UniqueName("missing");
    struct Row {
        const char* what;
        const GWCHAR* name;
        bool create;
        uint64_t size;
        int error;
    };
    const Row rows[] = {
        {"null name", nullptr, true, 64, EINVAL},
        {"empty name", u"", true, 64, EINVAL},
        {"empty name opened", u"", false, 0, EINVAL},
        {"size 0", missing.c_str(), true, 0, EINVAL},
        {"name too long", tooLong.c_str(), true, 64, ENAMETOOLONG},
        {"name too long opened", tooLong.c_str(), false, 0, ENAMETOOLONG},
        {"no such area", missing.c_str(), false, 0, ENOENT},
    };
    for (const Row& r : rows) {
        errno = 0;
        os::SharedArea* a = r.create ? os::SharedMemoryCreate(r.name, r.size) : os::SharedMemoryOpen(r.name);
        EXPECT_EQ(a, nullptr) << r.what;
        EXPECT_EQ(errno, r.error) << r.what;
        if (a)
            os::SharedMemoryClose(a);
    }
    // 260 units is still a name.
    os::SharedArea* a = os::SharedMemoryCreate((longest + u"").c_str(), 64);
    EXPECT_NE(a, nullptr);
    if (a)
        os::SharedMemoryClose(a);
    EXPECT_FALSE(os::SharedMemoryClose(nullptr));
    EXPECT_EQ(os::SharedMemoryMap(nullptr, true, nullptr), nullptr);
}

#ifndef _WIN32
// The file of an area is the user's alone, whatever the process's umask.
TEST(OsShared, AreaIsOwnerOnly)
{
    namespace fs = std::filesystem;
    auto files = [] {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator("/dev/shm", ec))
            if (e.path().filename().string().rfind("duvuro-", 0) == 0)
                found.push_back(e.path());
        return found;
    };
    const std::vector<fs::path> before = files();
    const std::u16string name = UniqueName("shm-mode");
    Held made;
    made.area = os::SharedMemoryCreate(name.c_str(), 4096);
    ASSERT_NE(made.area, nullptr);
    int mine = 0;
    for (const fs::path& p : files()) {
        if (std::find(before.begin(), before.end(), p) != before.end())
            continue;
        ++mine;
        EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write) << p;
    }
    EXPECT_GE(mine, 1);
}
#endif

// Whether a process runs: this one, a peer until it is killed and waited
// for, and no process at all.
TEST(OsProcess, RunningOrEnded)
{
    EXPECT_TRUE(os::ProcessRunning(os::CurrentProcessId()));
    EXPECT_FALSE(os::ProcessRunning(0));
    ipctest::Peer peer({"hold", "-"});
    ASSERT_TRUE(peer.Started());
    const std::string line = peer.Line();
    ASSERT_EQ(line.rfind("pid=", 0), 0u) << line;
    const uint32_t pid = uint32_t(std::stoul(line.substr(4)));
    EXPECT_TRUE(os::ProcessRunning(pid));
    peer.Kill();
    EXPECT_FALSE(os::ProcessRunning(pid));
}
