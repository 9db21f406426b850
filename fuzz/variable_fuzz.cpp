// Feeds arbitrary lines through a variable manager: "name=value" assigns
// (with a status, as a list entry or appended, by the line's first byte),
// any other line is a text to expand. Nothing may crash or trip a sanitizer,
// no value or expansion may pass 32,767 units, a result must count what it
// wrote, a smaller room must give a prefix of the same expansion, and the
// work of one input must stay small (the run's -timeout catches the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "duvuro/guarray.h"
#include "duvuro/gustring.h"
#include "duvuro/guvariable.h"
#include "duvuro/guvariablelist.h"
#include "duvuro/guvariablemanager.h"
#include "duvuro/guwstr.h"

namespace {

constexpr size_t kMax = 32767;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// A fixed instant, so that the computed time variables read alike twice.
int64_t FixedClock() { return 1700000000; }

const unsigned kStatuses[] = {
    0,
    GU_VARSTATUS_PRIVATE,
    GU_VARSTATUS_ALIAS,
    GU_VARSTATUS_HIDDENALIAS,
    GU_VARSTATUS_DEFAULT,
    GU_VARSTATUS_PATH,
    GU_VARSTATUS_IMPORTED | GU_VARSTATUS_ALIAS,
    GU_VARSTATUS_DEFAULT | GU_VARSTATUS_PATH,
};

void CheckRecords(GuVariableManager& m)
{
    for (auto* node = m.GetVariablesList()->GetHead(); node; node = node->next) {
        const tagGuEnvVarStr* record = node->data;
        Check(size_t(record->value.GetLength()) <= kMax);
    }
}

// Expands text into a roomy destination twice (a first read may import or
// refresh variables) and into a small one, and checks what they say about
// each other.
void CheckExpansion(GuVariableManager& m, const std::u16string& text, size_t smallRoom)
{
    std::vector<GWCHAR> first(kMax + 8, GWCHAR(0x5A5A));
    std::vector<GWCHAR> second(kMax + 8, GWCHAR(0x5A5A));
    const int r1 = m.ExpandVariable(text.c_str(), first.data(), int(first.size()), nullptr, nullptr, false);
    const int r2 = m.ExpandVariable(text.c_str(), second.data(), int(second.size()), nullptr, nullptr, false);
    Check(r2 == -1 || (r2 >= 1 && size_t(r2) <= kMax + 1));
    if (r2 < 0) {
        Check(second[0] == 0);
        return;
    }
    Check(GuWcsLen(second.data()) == size_t(r2 - 1));
    if (r1 != r2 || GuWcsCmp(first.data(), second.data()) != 0)
        return;
    std::vector<GWCHAR> small(smallRoom + 1, GWCHAR(0x5A5A));
    const int r3 = m.ExpandVariable(text.c_str(), small.data(), int(smallRoom), nullptr, nullptr, false);
    Check(r3 == r2);
    Check(small[smallRoom] == GWCHAR(0x5A5A)); // nothing past the room
    if (smallRoom > 0) {
        const size_t n = GuWcsLen(small.data());
        Check(n == (size_t(r2 - 1) < smallRoom - 1 ? size_t(r2 - 1) : smallRoom - 1));
        Check(GuWcsNCmp(small.data(), second.data(), n) == 0);
    }
    // Failing on unknown names gives 0 or the same expansion.
    const int r4 = m.ExpandVariable(text.c_str(), nullptr, 0, nullptr, nullptr, true);
    Check(r4 == 0 || r4 == r2);
}

// The plain entry points on the same text; their own rules of room and
// narrow conversion must hold up whatever the text.
void CheckPlainFunctions(const std::u16string& text, size_t smallRoom)
{
    std::vector<GWCHAR> wide(smallRoom + 1);
    const int w = GuVariableExpandStringW(text.c_str(), wide.data(), int(smallRoom));
    Check(w <= int(kMax) + 1);
    GWCHAR path[260];
    const int p = GuVariableExpandPathW(text.c_str(), path, 260);
    Check(p >= 0 && p <= 260);
    GuString s(text.c_str());
    const char* narrow = s.GetAnsiBuffer();
    if (narrow) {
        std::vector<char> bytes(smallRoom + 1);
        GuVariableExpandStringA(narrow, bytes.data(), int(smallRoom));
    }
    GuObjectArrayTempl<GuString> parts;
    GuVariableSplitValues(text.c_str(), parts);
    for (size_t i = 0; i < parts.GetSize(); ++i)
        Check(!parts[i].IsEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    duvuro::detail::SetWallClockForTests(FixedClock);
    GuVariableManager m;
    duvuro::detail::SetVariableManagerForTesting(&m);
    const size_t smallRoom = data[0] % 40;
    // Bytes as units, so that every byte the fuzzer writes is a character.
    std::u16string input(data + 1, data + size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find(u'\n', start);
        if (end == std::u16string::npos)
            end = input.size();
        std::u16string line = input.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        const GWCHAR op = line[0];
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos || equals < 2) {
            CheckExpansion(m, line, smallRoom);
            CheckPlainFunctions(line, smallRoom);
        } else {
            const std::u16string name = line.substr(1, equals - 1);
            const std::u16string value = line.substr(equals + 1);
            const unsigned status = kStatuses[unsigned(op) % (sizeof kStatuses / sizeof kStatuses[0])];
            switch (op % 4) {
            case 0:
                m.AddValueToList(name.c_str(), value.c_str(), status);
                break;
            case 1:
                m.AppendVariable(name.c_str(), value.c_str(), u',', status);
                break;
            case 2:
                GuVariableMergeValue(name.c_str(), value.c_str(), u',', status);
                break;
            default:
                m.AddVariable(name.c_str(), value.empty() ? nullptr : value.c_str(), status);
                break;
            }
            // The canonical form of a path may add its root separator.
            const GWCHAR* expanded = m.GetVariable(name.c_str(), true);
            Check(!expanded || GuWcsLen(expanded) <= kMax + 2);
            m.GetVariableWithFullPathName(name.c_str(), u"C:\\base");
            m.GetExpandedPath(name.c_str());
        }
        CheckRecords(m);
    }
    duvuro::detail::SetVariableManagerForTesting(nullptr);
    return 0;
}
