// Bit arrays: the abstract GuBitArray, whose shared operations are built on
// its virtual ones, and Gu1BitArray, one bit per element.
#ifndef DUVURO_GUBITARRAY_H
#define DUVURO_GUBITARRAY_H

#include <cstddef>
#include <cstdint>

#include "duvuro/guarray.h"
#include "duvuro/gutypes.h"

// One element's place: the word it lives in and its bit there.
struct tagGuBitPos {
    int word;
    int bit;
};

// Element values are unsigned 32-bit, GetWidth() bits wide. Elements from
// the count up to the storage's end are not elements, but they keep what
// SetAtGrow or SetAll stored there; an element the count drops is cleared,
// so that raising the count again shows zeros.
class DUVURO_API GuBitArray {
public:
    GuBitArray() = default;
    GuBitArray(const GuBitArray&) = default;
    GuBitArray& operator=(const GuBitArray&) = default;
    virtual ~GuBitArray();

    // The number of elements.
    virtual uint64_t Count() const = 0;
    virtual unsigned GetWidth() const = 0;
    // The elements the storage holds.
    virtual size_t GetSize() const = 0;
    // Storage for n elements (0 empties); the count is not changed. False,
    // nothing changed, when the storage cannot be had.
    virtual bool SetSize(size_t n) = 0;
    // SetSize(n), then the count n.
    virtual bool SetCount(size_t n) = 0;
    virtual void FreeExtra() = 0;
    // Outside the storage nothing is stored (GetAt gives 0 there).
    virtual void SetAt(size_t index, unsigned value) = 0;
    // Extends the storage to hold index first; the count is not changed.
    // False when the storage cannot grow.
    virtual bool SetAtGrow(size_t index, unsigned value) = 0;
    virtual unsigned GetAt(size_t index) const = 0;
    // The first index from start on, below the count, that holds value; -1.
    virtual int64_t FindNext(unsigned value, size_t start) const = 0;
    // Appends; the new element's index, or -1 when the storage cannot grow.
    virtual int64_t Add(unsigned value) = 0;
    // Frees the storage; count 0.
    virtual void Empty() = 0;
    // Later elements move down by one; an index at or past the count is
    // ignored.
    virtual void RemoveAt(size_t index) = 0;
    virtual void ResetAll() = 0;

    unsigned operator[](size_t index) const { return GetAt(index); }
    int64_t FindFirst(unsigned value) const { return FindNext(value, 0); }
    bool IsEmpty() const { return Count() == 0; }
    void RemoveAll() { Empty(); }
    void Reset(size_t index) { SetAt(index, 0); }
    // The element ORed with mask, or ANDed with its complement.
    void SetBitsAt(size_t index, unsigned mask) { SetAt(index, GetAt(index) | mask); }
    void ResetBitsAt(size_t index, unsigned mask) { SetAt(index, GetAt(index) & ~mask); }
    void SetBits(unsigned mask);
    void ResetBits(unsigned mask);
    // Every element complemented within the element width.
    void ApplyNOT();
    // The elements in reverse order: 1, 0, 0 gives 0, 0, 1.
    void SwapAll();
    void SwapBits(size_t a, size_t b);
    // Removes every element whose element in flags is 1 (flags past their
    // own count flag nothing), keeping the order; map, when given, is
    // emptied and receives one entry per old index: its new index, or -1
    // for a removed one. The new count.
    //   1, 0, 1, 1 with flags 0, 1, 0, 0: 1, 1, 1, returns 3, map 0, -1, 1, 2
    uint64_t RemoveFlagged(const GuBitArray& flags, GuArrayTempl<int64_t>* map = nullptr);
};

// Element i lives in word i / 8 at bit i % 8: each 32-bit word holds eight
// elements in its low eight bits, and its upper 24 bits stay zero.
class DUVURO_API Gu1BitArray : public GuBitArray {
public:
    // n > 0: storage and count n, all zero.
    explicit Gu1BitArray(size_t n = 0);
    Gu1BitArray(const Gu1BitArray& other);
    Gu1BitArray& operator=(const Gu1BitArray& other);
    ~Gu1BitArray() override;
    // The count and the words (capacity, contents, word count, fixed growth,
    // maximum). False, this array unchanged, when the storage cannot be had.
    bool AssignCopy(const Gu1BitArray& other);

    uint64_t Count() const override { return m_nCount; }
    unsigned GetWidth() const override { return 1; }
    // The word capacity times 8.
    size_t GetSize() const override { return m_words.GetCapacity() * 8; }
    bool SetSize(size_t n) override;
    bool SetCount(size_t n) override;
    // The word capacity cut to the word count (a word count of 0 keeps it).
    void FreeExtra() override;
    // Sets the element when value << (index % 8) is non-zero, else clears it.
    void SetAt(size_t index, unsigned value) override;
    bool SetAtGrow(size_t index, unsigned value) override;
    unsigned GetAt(size_t index) const override;
    int64_t FindNext(unsigned value, size_t start) const override;
    // Grows the words by the GuArrayTempl step (at least 16) when they are full.
    int64_t Add(unsigned value) override;
    void Empty() override;
    void RemoveAt(size_t index) override;
    void ResetAll() override;

    unsigned GetAtPos(const tagGuBitPos& pos) const;
    void SetAtPos(const tagGuBitPos& pos, unsigned value);
    void FindIndex(size_t index, tagGuBitPos& pos) const;
    // Every word of the capacity 255: all eight element bits, also those past
    // the count.
    void SetAll();
    // The first 32 elements (fewer when the count is smaller), element i in
    // bit i: nine elements of 1 give 0x1FF.
    unsigned GetAllBits() const;
    // SetCount(n), then element i takes bit i % 32 of bits: (5, 3) gives 1, 0, 1.
    bool SetFromBitData(unsigned bits, size_t n);
    // The n elements SetFromBitData(bits, n) gives, reversed, packed as
    // GetAllBits packs them: (1, 3) gives 4.
    static unsigned GetSwappedBits(unsigned bits, size_t n);
    // 1 << (index % 32).
    static unsigned GetMask(size_t index);
    const GuArrayTempl<unsigned int>& GetDataArray() const { return m_words; }

private:
    bool HoldWords(size_t words);
    void ClearRange(uint64_t from, uint64_t to);

    uint64_t m_nCount = 0;
    GuArrayTempl<unsigned int> m_words;
};

#endif
