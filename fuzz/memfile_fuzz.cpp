// Feeds arbitrary bytes to the memory file's decoder, in every encoding (a
// mark chosen by the input before its bytes, or none), narrow and wide,
// plain and as a "#GENCRYPT" file scrambled under a key, across read
// blocks made small so that sequences are cut by their ends. Nothing may
// crash or trip a sanitizer, and what loads must agree with itself:
//   - a file and a buffer of the same bytes decode alike, and so do small
//     and full-size blocks (plain files);
//   - ANSI text decodes wide as the engine's 8-bit decoder decodes it whole;
//   - loaded content ends with a zero character beyond its size;
//   - wide content committed as UTF-8 under the same key loads back equal.
// The first input byte sets the block size, the second the key, the width
// and the mark.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "duvuro/detail/gumemfile_block.h"
#include "duvuro/guconv.h"
#include "duvuro/gumemfile.h"
#include "duvuro/guscrambler.h"
#include "duvuro/os/guos.h"

#include "fuzz_support.h"

namespace os = duvuro::os;

namespace {

using fuzz::WriteBytes;

std::u16string TempPath(const char16_t* suffix)
{
    static const std::u16string base = fuzz::UniqueTempBase(u"memfile");
    return base + suffix;
}

std::string Content(GuMemFile* f)
{
    return std::string(reinterpret_cast<const char*>(f->GetBuffer()), f->GetFileSize());
}

// Loads path as a plain or "#GENCRYPT" file; an empty file is no file.
GuMemFile* Load(const std::u16string& path, int key, bool wide)
{
    return key ? GuMemFile::LoadEncryptedFileInMemory(path.c_str(), key, wide)
               : GuMemFile::LoadFileInMemory(path.c_str(), wide);
}

void CheckTerminated(GuMemFile* f, bool wide)
{
    const unsigned char* end = f->GetBuffer() + f->GetFileSize();
    Check(end[0] == 0 && (!wide || end[1] == 0));
    Check(!wide || f->GetFileSize() % 2 == 0);
}

// The engine's 8-bit decoder over the whole text, the bytes of a sequence
// cut by the end taken as characters of their own.
std::u16string AnsiWhole(const std::string& bytes)
{
    std::u16string out(bytes.size() + 1, u'\0');
    const char* s = bytes.data();
    GWCHAR* t = &out[0];
    GuConvertAnsiToUTF16(&s, bytes.data() + bytes.size(), &t, &out[0] + out.size(), GuStrictConversion);
    size_t n = size_t(t - out.data());
    out.resize(n);
    for (; s < bytes.data() + bytes.size(); ++s)
        out += char16_t(static_cast<unsigned char>(*s));
    return out;
}

const struct {
    const char* bytes;
    size_t length;
} kMarks[8] = {
    {"", 0}, {"", 0}, {"\xEF\xBB\xBF", 3}, {"\xFF\xFE", 2}, {"\xFE\xFF", 2}, {"\xFF\xFE\0\0", 4}, {"\0\0\xFE\xFF", 4},
    {"", 0},
};
const int kKeys[4] = {0, 5, -3, INT_MAX};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint64_t block = 16 + (data[0] & 63);
    const int key = kKeys[data[1] & 3];
    const bool wide = (data[1] & 4) != 0;
    const auto& mark = kMarks[(data[1] >> 3) & 7];
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string plain = std::string(mark.bytes, mark.length) + text;

    duvuro::detail::g_memFileBlockSize = block;
    std::string file;
    if (key) {
        std::string check = "#GENCRYPT";
        int state = key;
        GuEncryptBytes(reinterpret_cast<unsigned char*>(&check[0]), 9, &state);
        std::string body = text;
        if (key > 0)
            for (size_t at = 0; at < body.size(); at += block) {
                int s = key;
                GuEncryptBytes(reinterpret_cast<unsigned char*>(&body[at]),
                               int(std::min<size_t>(block, body.size() - at)), &s);
            }
        file = "#GENCRYPT" + check + std::string(mark.bytes, mark.length) + body;
    } else {
        file = plain;
    }
    const std::u16string path = TempPath(u".in");
    if (!WriteBytes(path, file))
        return 0;
    GuMemFile* loaded = Load(path, key, wide);

    // The same bytes from a buffer; a plain file also with full-size blocks.
    // A mark followed by scrambled content (or scrambled content in place of
    // one) can read as another mark; file and buffer then see different
    // encodings (the format's own ambiguity, which the writer avoids).
    bool comparable = !plain.empty();
    if (key) {
        const std::string seen = file.substr(18, 4);
        const std::string meant = plain.substr(0, 4);
        comparable =
            comparable && GuDetectBom(reinterpret_cast<const unsigned char*>(seen.data()), seen.size(), nullptr) ==
                              GuDetectBom(reinterpret_cast<const unsigned char*>(meant.data()), meant.size(), nullptr);
    }
    if (comparable) {
        GuMemFile buffer(wide, 0);
        std::string copy = plain;
        const bool fromBuffer = buffer.LoadFromBuffer(reinterpret_cast<unsigned char*>(&copy[0]), copy.size(), wide);
        Check(copy == plain);
        Check(fromBuffer == (loaded != nullptr));
        if (loaded) {
            Check(Content(&buffer) == Content(loaded));
            // Without a mark a buffer keeps its encoding (none), a file of
            // four bytes or more becomes ANSI.
            Check(buffer.GetFileEncoding() == loaded->GetFileEncoding() ||
                  (buffer.GetFileEncoding() == GuMemFile::EncodingNone &&
                   loaded->GetFileEncoding() == GuMemFile::EncodingAnsi));
        }
    }
    if (!key) {
        duvuro::detail::g_memFileBlockSize = duvuro::detail::kMemFileBlockDefault;
        GuMemFile* whole = Load(path, 0, wide);
        Check((whole != nullptr) == (loaded != nullptr));
        if (whole && loaded)
            Check(Content(whole) == Content(loaded));
        delete whole;
        duvuro::detail::g_memFileBlockSize = block;
    }

    if (loaded) {
        CheckTerminated(loaded, wide);
        const int form = loaded->GetFileEncoding() & GuMemFile::EncodingFormMask;
        if (wide && form != GuMemFile::EncodingUTF8 && form != GuMemFile::EncodingUTF16 &&
            form != GuMemFile::EncodingUTF32) {
            const std::u16string expected = AnsiWhole(plain.substr(mark.length));
            Check(Content(loaded) == std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * 2));
        }
        if (wide) {
            const std::u16string out = TempPath(u".out");
            if (loaded->CommitModifications(out.c_str(), GuMemFile::EncodingUTF8, key)) {
                GuMemFile* back = Load(out, key, true);
                Check(back != nullptr || loaded->GetFileSize() == 0);
                if (back)
                    Check(Content(back) == Content(loaded));
                delete back;
            }
            os::FileRemove(out.c_str());
        }
    }
    delete loaded;
    os::FileRemove(path.c_str());
    duvuro::detail::g_memFileBlockSize = duvuro::detail::kMemFileBlockDefault;
    return 0;
}
