// GuBitArray's shared operations and the one-bit array.
#include "duvuro/gubitarray.h"

#include <algorithm>

namespace {

// An element is one of the low eight bits of a word: index / 8 picks the word and index % 8 the
// bit.
const unsigned kElementsPerWord = 8;
const unsigned kWordFull = 0xFF; // the eight element bits of a word

// Rounds up: 16 elements need 2 words and 17 need 3. Testing the remainder, rather than adding 7
// first, cannot overflow for a large n.
inline size_t WordsFor(size_t n) { return n / kElementsPerWord + (n % kElementsPerWord != 0); }

} // namespace

// ---- GuBitArray --------------------------------------------------------------------------------

GuBitArray::~GuBitArray() = default;

void GuBitArray::SetBits(unsigned mask)
{
    const uint64_t n = Count();
    for (uint64_t i = 0; i < n; ++i)
        SetBitsAt(size_t(i), mask);
}

void GuBitArray::ResetBits(unsigned mask)
{
    const uint64_t n = Count();
    for (uint64_t i = 0; i < n; ++i)
        ResetBitsAt(size_t(i), mask);
}

void GuBitArray::ApplyNOT()
{
    const unsigned width = GetWidth();
    // Shifting by 32 would be undefined, hence the separate case. Without the mask, inverting a
    // one-bit 1 would give 0xFFFFFFFE, which Gu1BitArray::SetAt stores as 1 again.
    const unsigned mask = width >= 32 ? ~0u : (1u << width) - 1;
    const uint64_t n = Count();
    for (uint64_t i = 0; i < n; ++i)
        SetAt(size_t(i), ~GetAt(size_t(i)) & mask);
}

void GuBitArray::SwapAll()
{
    const uint64_t n = Count();
    // Stops halfway, since going on would swap the pairs back. Of five elements, 0 and 4 change
    // places, then 1 and 3, and 2 stays.
    for (uint64_t i = 0; i < n / 2; ++i)
        SwapBits(size_t(i), size_t(n - 1 - i));
}

void GuBitArray::SwapBits(size_t a, size_t b)
{
    const unsigned va = GetAt(a);
    SetAt(a, GetAt(b));
    SetAt(b, va);
}

uint64_t GuBitArray::RemoveFlagged(const GuBitArray& flags, GuArrayTempl<int64_t>* map)
{
    const uint64_t n = Count();
    // Read before the first element moves: flags may be this array.
    const uint64_t flagged = flags.Count();
    if (map)
        map->RemoveAll();
    uint64_t kept = 0;
    for (uint64_t i = 0; i < n; ++i) {
        // The flag must be exactly 1; elements beyond the end of flags are kept.
        if (i < flagged && flags.GetAt(size_t(i)) == 1) {
            if (map)
                map->Add(-1);
            continue;
        }
        // The map gives each old index its new one, or -1 when removed: flags 0, 1, 0 give 0, -1,
        // 1.
        if (map)
            map->Add(int64_t(kept));
        // kept never passes i, so a write lands on an index whose flag has been read. That is what
        // allows flags to be this array.
        if (kept != i)
            SetAt(size_t(kept), GetAt(size_t(i)));
        ++kept;
    }
    if (kept != n)
        SetCount(size_t(kept));
    return Count();
}

// ---- Gu1BitArray -------------------------------------------------------------------------------

Gu1BitArray::Gu1BitArray(size_t n)
{
    if (n > 0 && SetSize(n))
        m_nCount = n;
}

Gu1BitArray::Gu1BitArray(const Gu1BitArray& other) : GuBitArray(other) { AssignCopy(other); }

Gu1BitArray& Gu1BitArray::operator=(const Gu1BitArray& other)
{
    AssignCopy(other);
    return *this;
}

Gu1BitArray::~Gu1BitArray() = default;

bool Gu1BitArray::AssignCopy(const Gu1BitArray& other)
{
    if (&other == this)
        return true;
    // The count follows the words, so a failed copy does not bring in a count without its
    // elements. The assignment operator does not report the failure.
    if (!m_words.Copy(other.m_words))
        return false;
    m_nCount = other.m_nCount;
    return true;
}

// The word count raised to words when lower, the capacity with it; the
// words taken in are zero, whatever they held while outside the count.
bool Gu1BitArray::HoldWords(size_t words)
{
    if (m_words.GetCapacity() < words && !m_words.SetCapacity(words))
        return false;
    const size_t held = m_words.GetCount();
    if (held < words) {
        std::fill(m_words.GetData() + held, m_words.GetData() + words, 0u);
        m_words.SetCount(words);
    }
    return true;
}

// Clears the elements from..to - 1 that the storage holds.
void Gu1BitArray::ClearRange(uint64_t from, uint64_t to)
{
    // SetCount(0) gives up the storage before it clears, so the range is cut to the words still
    // held.
    to = std::min<uint64_t>(to, uint64_t(m_words.GetCount()) * kElementsPerWord);
    for (uint64_t i = from; i < to; ++i)
        m_words[size_t(i / kElementsPerWord)] &= ~(1u << (i % kElementsPerWord));
}

bool Gu1BitArray::SetSize(size_t n)
{
    if (n == 0) {
        Empty();
        return true;
    }
    // Raises storage only: the element count stays, and a smaller n above zero releases nothing.
    return HoldWords(WordsFor(n));
}

bool Gu1BitArray::SetCount(size_t n)
{
    // Taken first because SetSize(0) goes through Empty, which zeroes m_nCount.
    const uint64_t old = m_nCount;
    if (!SetSize(n))
        return false;
    // A dropped element must not come back when the count rises again.
    if (n < old)
        ClearRange(n, old);
    m_nCount = n;
    return true;
}

void Gu1BitArray::FreeExtra()
{
    const size_t words = m_words.GetCount();
    if (words > 0 && m_words.GetCapacity() > words)
        m_words.SetCapacity(words);
}

void Gu1BitArray::SetAt(size_t index, unsigned value)
{
    const size_t word = index / kElementsPerWord;
    if (word >= m_words.GetCount())
        return;
    const unsigned shift = unsigned(index % kElementsPerWord);
    // The value is a switch, not a number to store: 2 at index 3 shifts to 16, which is not zero,
    // and sets the bit just as 1 does.
    if ((value << shift) != 0)
        m_words[word] |= 1u << shift;
    else
        m_words[word] &= ~(1u << shift);
}

bool Gu1BitArray::SetAtGrow(size_t index, unsigned value)
{
    // Raises the storage but not m_nCount, so FindNext does not reach an element set beyond the
    // count.
    if (!HoldWords(index / kElementsPerWord + 1))
        return false;
    SetAt(index, value);
    return true;
}

unsigned Gu1BitArray::GetAt(size_t index) const
{
    const size_t word = index / kElementsPerWord;
    // The bound is the words held, not the count, so an index past the count but inside the last
    // word reads its bit.
    if (word >= m_words.GetCount())
        return 0;
    return (m_words[word] >> (index % kElementsPerWord)) & 1u;
}

int64_t Gu1BitArray::FindNext(unsigned value, size_t start) const
{
    for (uint64_t i = start; i < m_nCount; ++i)
        if (GetAt(size_t(i)) == value)
            return int64_t(i);
    return -1;
}

int64_t Gu1BitArray::Add(unsigned value)
{
    const uint64_t index = m_nCount;
    const size_t word = size_t(index / kElementsPerWord);
    const size_t capacity = m_words.GetCapacity();
    if (m_words.GetCount() == capacity || word >= capacity) {
        // Asks for the words lacking: word 4 with a capacity of 2 gives 3. A failure returns
        // before the count or an element changes.
        if (!m_words.GrowBy(word >= capacity ? word + 1 - capacity : 0))
            return -1;
    }
    // The word count is the one the new count needs, lowered too when a
    // SetSize had raised it further.
    if (m_words.GetCount() < word + 1)
        HoldWords(word + 1);
    else
        m_words.SetCount(word + 1);
    SetAt(size_t(index), value);
    ++m_nCount;
    return int64_t(index);
}

void Gu1BitArray::Empty()
{
    m_words.SetCapacity(0);
    m_nCount = 0;
}

void Gu1BitArray::RemoveAt(size_t index)
{
    if (index >= m_nCount)
        return;
    for (uint64_t i = index; i + 1 < m_nCount; ++i)
        SetAt(size_t(i), GetAt(size_t(i + 1)));
    // The vacated last place is zeroed, so it does not reappear as set when the count rises.
    SetAt(size_t(m_nCount - 1), 0);
    --m_nCount;
}

void Gu1BitArray::ResetAll() { std::fill(m_words.GetData(), m_words.GetData() + m_words.GetCapacity(), 0u); }

// Runs over the whole capacity, as ResetAll does, and leaves the count alone.
void Gu1BitArray::SetAll() { std::fill(m_words.GetData(), m_words.GetData() + m_words.GetCapacity(), kWordFull); }

unsigned Gu1BitArray::GetAtPos(const tagGuBitPos& pos) const
{
    return GetAt(size_t(pos.word) * kElementsPerWord + size_t(pos.bit));
}

void Gu1BitArray::SetAtPos(const tagGuBitPos& pos, unsigned value)
{
    SetAt(size_t(pos.word) * kElementsPerWord + size_t(pos.bit), value);
}

void Gu1BitArray::FindIndex(size_t index, tagGuBitPos& pos) const
{
    // Index 19 gives word 2 and bit 3; GetAtPos and SetAtPos turn that back into 2 * 8 + 3.
    pos.word = int(index / kElementsPerWord);
    pos.bit = int(index % kElementsPerWord);
}

unsigned Gu1BitArray::GetAllBits() const
{
    // Element 0 goes to bit 0, so elements 1, 0, 1 give 5. Elements from 32 on have no place in
    // the result.
    const uint64_t n = std::min<uint64_t>(m_nCount, 32);
    unsigned bits = 0;
    for (uint64_t i = 0; i < n; ++i)
        bits |= GetAt(size_t(i)) << i;
    return bits;
}

bool Gu1BitArray::SetFromBitData(unsigned bits, size_t n)
{
    if (!SetCount(n))
        return false;
    // Past 32 elements the bits repeat: element 35 gets bit 3.
    for (size_t i = 0; i < n; ++i)
        SetAt(i, (bits >> (i % 32)) & 1u);
    return true;
}

unsigned Gu1BitArray::GetSwappedBits(unsigned bits, size_t n)
{
    const size_t packed = std::min<size_t>(n, 32);
    unsigned out = 0;
    // With n = 4, bits of 1 become 8. For n above 32 the source wraps as in SetFromBitData: with n
    // = 40, result bit 0 comes from bit 39 % 32 = 7.
    for (size_t i = 0; i < packed; ++i)
        out |= ((bits >> ((n - 1 - i) % 32)) & 1u) << i;
    return out;
}

// Index 35 gives 8. The mask fits 32-bit packed values such as those of GetAllBits, not the
// eight-element words of the storage.
unsigned Gu1BitArray::GetMask(size_t index) { return 1u << (index % 32); }
