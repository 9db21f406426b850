// The file stream of the XML writer: a stream that owns its file gathers
// small pieces before they reach the file, which must not reorder, drop or
// split any of them, nor hide a failed write from Close.
#include <gtest/gtest.h>

#include <string>

#include "duvuro/gumemfile.h"
#include "duvuro/gutextstream.h"
#include "duvuro/os/os_test_support.h"

using ostest::ReadFile;
using ostest::TempFolder;

TEST(GuFileStream, OwnedFileGetsEveryPieceInOrder)
{
    TempFolder dir;
    // Pieces that end just short of, exactly at and past the gathered run,
    // and one longer than the run on its own.
    const size_t lengths[] = {1, 4094, 1, 1, 5000, 3, 8192, 4096, 0, 7};
    std::u16string expected;
    const std::u16string path = dir / u"out.txt";
    {
        GuFileStream stream(path.c_str(), true, GuMemFile::EncodingUTF16LE);
        ASSERT_FALSE(stream.IsErrorDetected());
        char16_t c = u'a';
        for (size_t n : lengths) {
            const std::u16string piece(n, c);
            c = c == u'z' ? u'a' : char16_t(c + 1);
            EXPECT_TRUE(stream.WriteString(piece.c_str(), int(piece.size())));
            expected += piece;
        }
        stream << u"\u00e9" << 42;
        expected += u"\u00e942";
        EXPECT_TRUE(stream.Close());
    }
    const std::string bytes = ReadFile(path);
    ASSERT_EQ(bytes.size(), 2 + expected.size() * 2);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_TRUE(std::u16string(reinterpret_cast<const char16_t*>(bytes.data() + 2), expected.size()) == expected);
}

TEST(GuFileStream, FailedWriteInTheLastRunShowsAtClose)
{
    TempFolder dir;
    const std::u16string path = dir / u"out.txt";
    GuFileStream stream(path.c_str(), true, GuMemFile::EncodingUTF8);
    // A lone surrogate has no UTF-8 form; taken into the run, it fails only
    // once the run reaches the file.
    EXPECT_TRUE(stream.WriteString(u"ok \xD800", -1));
    EXPECT_FALSE(stream.Close());
    EXPECT_TRUE(stream.IsErrorDetected());
    // Not left behind, cut.
    EXPECT_EQ(ReadFile(path), "<none>");
}
