// Array containers: GuTemplateArray (constructed elements from an allocator
// policy), GuArrayTempl (raw values with a fill value and a maximum),
// GuObjectArrayTempl (owned heap objects) and the FIFO and LIFO stacks.
#ifndef DUVURO_GUARRAY_H
#define DUVURO_GUARRAY_H

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

#include "duvuro/gumem.h"
#include "duvuro/gutypes.h"

// ---- GuTemplateArray ---------------------------------------------------------------------

// Every slot up to the capacity holds a constructed T, so lowering the count
// keeps the values beyond it: a later SetSize that raises the count within
// the capacity shows them again.
template <class T, class Alloc>
class GuTemplateArray {
public:
    GuTemplateArray() = default;
    GuTemplateArray(const GuTemplateArray& other) { Assign(other); }
    GuTemplateArray(GuTemplateArray&& other) noexcept
        : m_pData(other.m_pData), m_nSize(other.m_nSize), m_nMaxSize(other.m_nMaxSize), m_nGrowBy(other.m_nGrowBy)
    {
        other.m_pData = nullptr;
        other.m_nSize = other.m_nMaxSize = other.m_nGrowBy = 0;
    }
    ~GuTemplateArray() { SetSize(0); }

    // A copy that cannot get its storage leaves this array unchanged.
    GuTemplateArray& operator=(const GuTemplateArray& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    GuTemplateArray& operator=(GuTemplateArray&& other) noexcept
    {
        if (this != &other) {
            SetSize(0);
            std::swap(m_pData, other.m_pData);
            std::swap(m_nSize, other.m_nSize);
            std::swap(m_nMaxSize, other.m_nMaxSize);
            std::swap(m_nGrowBy, other.m_nGrowBy);
        }
        return *this;
    }

    // growBy other than all bits set is stored first (0 = the automatic
    // step). False, with the array unchanged, when storage cannot be had.
    bool SetSize(size_t n, size_t growBy = size_t(-1))
    {
        if (growBy != size_t(-1))
            m_nGrowBy = growBy;
        if (n == 0) {
            Release();
            return true;
        }
        if (!m_pData) {
            T* items = Make(n);
            if (!items)
                return false;
            m_pData = items;
            m_nMaxSize = n;
        } else if (m_nMaxSize < n) {
            size_t step = GrowthStep();
            size_t capacity = std::max(n, m_nMaxSize + std::min(step, size_t(-1) - m_nMaxSize));
            T* items = Grow(capacity);
            if (!items)
                return false;
            m_pData = items;
            m_nMaxSize = capacity;
        }
        m_nSize = n;
        return true;
    }

    // The index of the new last element, or -1 when the array cannot grow.
    int Add(const T& value)
    {
        // A value that lives in this array's own storage would be destroyed
        // by the growth before it is read.
        if (InStorage(&value)) {
            T copy(value);
            return Add(std::move(copy));
        }
        if (!SetSize(m_nSize + 1))
            return -1;
        m_pData[m_nSize - 1] = value;
        return int(m_nSize - 1);
    }
    int Add(T&& value)
    {
        if (InStorage(&value)) {
            T moved(std::move(value));
            return Add(std::move(moved));
        }
        if (!SetSize(m_nSize + 1))
            return -1;
        m_pData[m_nSize - 1] = std::move(value);
        return int(m_nSize - 1);
    }

    void RemoveAll() { SetSize(0); }

    // Element access; the index must be below the count.
    T& operator[](size_t index) { return m_pData[index]; }
    const T& operator[](size_t index) const { return m_pData[index]; }
    T& GetAt(size_t index) { return m_pData[index]; }
    const T& GetAt(size_t index) const { return m_pData[index]; }

    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }
    size_t GetSize() const { return m_nSize; }
    size_t GetCount() const { return m_nSize; }
    size_t GetCapacity() const { return m_nMaxSize; }
    size_t GetGrowBy() const { return m_nGrowBy; }
    bool IsEmpty() const { return m_nSize == 0; }

    T* begin() { return m_pData; }
    T* end() { return m_pData + m_nSize; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_nSize; }

private:
    // The automatic step is an eighth of the count, 4 to 1024. A fixed step
    // taken from a capacity of 1 is one less, so that the capacity lands on
    // the step itself (1, 10, 20, ... for a step of 10).
    size_t GrowthStep() const
    {
        if (m_nGrowBy == 0)
            return std::min<size_t>(std::max<size_t>(m_nSize / 8, 4), 1024);
        if (m_nMaxSize == 1 && m_nGrowBy > 1)
            return m_nGrowBy - 1;
        return m_nGrowBy;
    }

    bool InStorage(const T* p) const
    {
        std::less<const T*> below;
        return m_pData && !below(p, m_pData) && below(p, m_pData + m_nMaxSize);
    }

    static T* Make(size_t n)
    {
        if (n > size_t(-1) / sizeof(T))
            return nullptr;
        T* items = static_cast<T*>(Alloc::AllocateBytes(n * sizeof(T)));
        if (items)
            for (size_t i = 0; i < n; ++i)
                new (items + i) T();
        return items;
    }

    // New storage of capacity slots: the first count elements carried over,
    // every other slot freshly constructed (old values beyond the count do
    // not survive a growth). Null, the storage untouched, on failure.
    T* Grow(size_t capacity)
    {
        if constexpr (std::is_trivially_copyable<T>::value) {
            // Plain values move with the block itself.
            if (capacity > size_t(-1) / sizeof(T))
                return nullptr;
            T* items = static_cast<T*>(Alloc::ReallocateBytes(m_pData, capacity * sizeof(T)));
            if (items)
                for (size_t i = m_nSize; i < capacity; ++i)
                    new (items + i) T();
            return items;
        } else {
            T* items = Make(capacity);
            if (!items)
                return nullptr;
            for (size_t i = 0; i < m_nSize; ++i)
                items[i] = std::move(m_pData[i]);
            Destroy(m_pData, m_nMaxSize);
            return items;
        }
    }

    static void Destroy(T* items, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            items[i].~T();
        Alloc::DeallocateBytes(items);
    }

    void Release()
    {
        if (m_pData)
            Destroy(m_pData, m_nMaxSize);
        m_pData = nullptr;
        m_nSize = 0;
        m_nMaxSize = 0;
    }

    void Assign(const GuTemplateArray& other)
    {
        size_t growBy = m_nGrowBy;
        if (!SetSize(other.m_nSize, other.m_nGrowBy)) {
            m_nGrowBy = growBy;
            return;
        }
        for (size_t i = 0; i < m_nSize; ++i)
            m_pData[i] = other.m_pData[i];
    }

    T* m_pData = nullptr;
    size_t m_nSize = 0;    // count
    size_t m_nMaxSize = 0; // capacity
    size_t m_nGrowBy = 0;  // 0 = automatic step
};

// ---- GuArrayTempl ------------------------------------------------------------------------

// Plain values (numbers, pointers) in GuMemAlloc storage, moved as bytes.
// Every slot of the capacity that holds no value holds the fill value.
template <class T>
class GuArrayTempl {
    static_assert(std::is_trivially_copyable<T>::value, "GuArrayTempl moves its values as bytes");

public:
    explicit GuArrayTempl(const T& fill = T(), size_t fixedGrowth = 0, size_t maximum = 0)
        : m_nMaximum(maximum), m_nGrowth(fixedGrowth), m_fill(fill)
    {
    }
    GuArrayTempl(const GuArrayTempl& other)
        : m_nMaximum(other.m_nMaximum), m_nGrowth(other.m_nGrowth), m_fill(other.m_fill)
    {
        Copy(other);
    }
    ~GuArrayTempl() { FreeStorage(); }
    GuArrayTempl& operator=(const GuArrayTempl& other)
    {
        Copy(other);
        return *this;
    }

    // False when the maximum is reached, when the new capacity would
    // overflow or pass the maximum, or when the storage cannot be had.
    // The array's own step is cut to the room left below the maximum, so an
    // array can always fill up to its maximum; only a caller's larger extra
    // that does not fit is refused.
    bool GrowBy(size_t extra)
    {
        if (m_nMaximum && m_nCapacity >= m_nMaximum)
            return false;
        size_t step = m_nGrowth ? m_nGrowth : std::max<size_t>(16, size_t(double(m_nCount) * 0.15));
        if (m_nMaximum)
            step = std::min(step, m_nMaximum - m_nCapacity);
        extra = std::max(extra, step);
        if (extra > size_t(-1) - m_nCapacity)
            return false;
        size_t capacity = m_nCapacity + extra;
        if (m_nMaximum && capacity > m_nMaximum)
            return false;
        return SetCapacity(capacity);
    }

    // New slots get the fill value; a count above n is lowered to n. When the
    // storage cannot be had the array keeps its storage and values and false
    // is returned.
    bool SetCapacity(size_t n)
    {
        if (n == 0) {
            FreeStorage();
            return true;
        }
        if (n > size_t(-1) / sizeof(T))
            return false;
        T* items = static_cast<T*>(GuMemRealloc(m_pData, n * sizeof(T)));
        if (!items)
            return false;
        for (size_t i = m_nCapacity; i < n; ++i)
            items[i] = m_fill;
        m_pData = items;
        m_nCapacity = n;
        m_nCount = std::min(m_nCount, n);
        return true;
    }

    // The index of the stored value, or -1 when the array cannot grow.
    int Add(T value)
    {
        if (m_nCount == m_nCapacity && !GrowBy(0))
            return -1;
        m_pData[m_nCount] = value;
        return int(m_nCount++);
    }

    // A negative index, or one at or past the count, appends.
    int InsertAt(T value, int index)
    {
        if (index < 0 || size_t(index) >= m_nCount)
            return Add(value);
        if (m_nCount == m_nCapacity && !GrowBy(0))
            return -1;
        std::memmove(m_pData + index + 1, m_pData + index, (m_nCount - size_t(index)) * sizeof(T));
        m_pData[index] = value;
        ++m_nCount;
        return index;
    }

    // A run reaching the count cuts the array at index; a run starting at or
    // past the count removes nothing (the count never rises). An array left
    // empty frees its storage.
    void RemoveAt(size_t index, size_t n = 1)
    {
        if (index < m_nCount) {
            if (n >= m_nCount - index) {
                m_nCount = index;
            } else {
                std::memmove(m_pData + index, m_pData + index + n, (m_nCount - index - n) * sizeof(T));
                m_nCount -= n;
            }
        }
        if (m_nCount == 0)
            FreeStorage();
    }

    // The storage stays; the used slots take the fill value.
    void RemoveAll()
    {
        for (size_t i = 0; i < m_nCount; ++i)
            m_pData[i] = m_fill;
        m_nCount = 0;
    }

    // Gives back n slots of the capacity, 0 meaning all above the count;
    // false when there is no storage or n is above the capacity.
    bool FreeExtra(size_t n = 0)
    {
        if (m_nCapacity == 0)
            return false;
        if (n == 0)
            n = m_nCapacity - m_nCount;
        if (n == m_nCapacity) {
            RemoveAll();
            return true;
        }
        if (n > 0 && n < m_nCapacity)
            return SetCapacity(m_nCapacity - n);
        return false;
    }

    // Takes the other's capacity, slots, count, maximum and fixed growth; an
    // other without storage empties this array. When the storage cannot be
    // had this array is left as it was and false is returned.
    bool Copy(const GuArrayTempl& other)
    {
        if (this == &other)
            return true;
        if (!other.m_pData || !other.m_nCapacity) {
            FreeStorage();
            return true;
        }
        if (!SetCapacity(other.m_nCapacity))
            return false;
        std::memcpy(m_pData, other.m_pData, other.m_nCapacity * sizeof(T));
        m_nCount = other.m_nCount;
        m_nMaximum = other.m_nMaximum;
        m_nGrowth = other.m_nGrowth;
        return true;
    }

    // The index of the first slot equal to value, or -1.
    int Find(const T& value) const
    {
        for (size_t i = 0; i < m_nCount; ++i)
            if (m_pData[i] == value)
                return int(i);
        return -1;
    }

    // Sets the count within the capacity (the slots keep what they hold);
    // false when n passes the capacity.
    bool SetCount(size_t n)
    {
        if (n > m_nCapacity)
            return false;
        m_nCount = n;
        return true;
    }

    // Element access; the index must be below the count (or the capacity).
    T& operator[](size_t index) { return m_pData[index]; }
    const T& operator[](size_t index) const { return m_pData[index]; }
    T& GetAt(size_t index) { return m_pData[index]; }
    const T& GetAt(size_t index) const { return m_pData[index]; }

    T* GetData() { return m_pData; }
    const T* GetData() const { return m_pData; }
    size_t GetSize() const { return m_nCount; }
    size_t GetCount() const { return m_nCount; }
    size_t GetCapacity() const { return m_nCapacity; }
    size_t GetMaximum() const { return m_nMaximum; }
    size_t GetFixedGrowth() const { return m_nGrowth; }
    const T& GetFillValue() const { return m_fill; }
    bool IsEmpty() const { return m_nCount == 0; }
    void SetMaximum(size_t maximum) { m_nMaximum = maximum; }
    void SetFixedGrowth(size_t growth) { m_nGrowth = growth; }
    void SetFillValue(const T& fill) { m_fill = fill; }

    T* begin() { return m_pData; }
    T* end() { return m_pData + m_nCount; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_nCount; }

private:
    void FreeStorage()
    {
        GuMemFree(m_pData);
        m_pData = nullptr;
        m_nCount = 0;
        m_nCapacity = 0;
    }

    T* m_pData = nullptr;
    size_t m_nCount = 0;
    size_t m_nCapacity = 0;
    size_t m_nMaximum = 0; // 0 = none
    size_t m_nGrowth = 0;  // 0 = proportional
    T m_fill;
};

// ---- GuObjectArrayTempl ------------------------------------------------------------------

// An array of heap objects that the array owns; the pointer array is exactly
// as long as the count. Objects are made with T's own allocation, which may
// answer null instead of throwing.
template <class T>
class GuObjectArrayTempl {
public:
    GuObjectArrayTempl() = default;
    GuObjectArrayTempl(const GuObjectArrayTempl& other) { operator=(other); }
    virtual ~GuObjectArrayTempl() { RemoveAll(); }

    GuObjectArrayTempl& operator=(const GuObjectArrayTempl& other)
    {
        if (this == &other)
            return *this;
        SetSize(other.m_nCount);
        for (size_t i = 0; i < m_nCount && i < other.m_nCount; ++i)
            *m_ppData[i] = *other.m_ppData[i];
        return *this;
    }

    // Deletes the elements beyond n, or appends default-constructed ones.
    // False when the pointer array or a new element cannot be had; the
    // elements made until then stay.
    bool SetSize(size_t n)
    {
        if (n == m_nCount)
            return true;
        if (n == 0) {
            RemoveAll();
            return true;
        }
        if (n > size_t(-1) / sizeof(T*))
            return false;
        if (n < m_nCount) {
            for (size_t i = n; i < m_nCount; ++i)
                delete m_ppData[i];
            // A shrinking reallocation that fails keeps the longer array.
            if (T** items = static_cast<T**>(GuMemRealloc(m_ppData, n * sizeof(T*))))
                m_ppData = items;
            m_nCount = n;
            return true;
        }
        T** items = static_cast<T**>(GuMemRealloc(m_ppData, n * sizeof(T*)));
        if (!items)
            return false;
        m_ppData = items;
        for (; m_nCount < n; ++m_nCount) {
            T* p = new T();
            if (!p)
                return false;
            m_ppData[m_nCount] = p;
        }
        return true;
    }

    void RemoveAll()
    {
        for (size_t i = 0; i < m_nCount; ++i)
            delete m_ppData[i];
        GuMemFree(m_ppData);
        m_ppData = nullptr;
        m_nCount = 0;
    }

    // Deletes n elements from index (cut to those that exist); the others
    // keep their order. False for an index outside the array.
    bool RemoveAt(int index, size_t n = 1)
    {
        if (index < 0 || size_t(index) >= m_nCount)
            return false;
        n = std::min(n, m_nCount - size_t(index));
        std::rotate(m_ppData + index, m_ppData + index + n, m_ppData + m_nCount);
        SetSize(m_nCount - n);
        return true;
    }

    // A copy of value as the new last element; its index, or -1.
    int Add(const T& value)
    {
        size_t index = m_nCount;
        if (!SetSize(m_nCount + 1) || m_nCount != index + 1)
            return -1;
        *m_ppData[index] = value;
        return int(index);
    }

    // Element access; the index must be below the count.
    T& operator[](size_t index) { return *m_ppData[index]; }
    const T& operator[](size_t index) const { return *m_ppData[index]; }
    T& GetAt(size_t index) { return *m_ppData[index]; }
    const T& GetAt(size_t index) const { return *m_ppData[index]; }

    T** GetData() { return m_ppData; }
    T* const* GetData() const { return m_ppData; }
    size_t GetSize() const { return m_nCount; }
    size_t GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

private:
    T** m_ppData = nullptr;
    size_t m_nCount = 0;
};

// ---- the stacks --------------------------------------------------------------------------

// Values pushed at the end and popped at GetPopIndex(). The stack holds its
// values only: pointers are not deleted.
template <class T>
class GuStackTempl {
public:
    GuStackTempl() = default;
    GuStackTempl(const GuStackTempl&) = default;
    GuStackTempl& operator=(const GuStackTempl&) = default;
    virtual ~GuStackTempl() = default;

    virtual size_t GetPopIndex() const = 0;

    // False when the storage cannot grow.
    bool Push(T value) { return m_storage.Add(value) >= 0; }

    // The element at GetPopIndex(); the ones after it move down. Popping the
    // last element frees the storage. An empty stack gives T() and stays as
    // it is.
    T Pop()
    {
        if (m_storage.IsEmpty())
            return T();
        size_t index = GetPopIndex();
        T value = m_storage[index];
        m_storage.RemoveAt(index, 1);
        return value;
    }

    // The element the next Pop gives, or T() for an empty stack.
    T Peek() const { return m_storage.IsEmpty() ? T() : m_storage[GetPopIndex()]; }

    // Empties the stack and frees its storage.
    void RemoveAll() { m_storage.SetCapacity(0); }

    // Elements in push order.
    const T& operator[](size_t index) const { return m_storage[index]; }
    const T& GetAt(size_t index) const { return m_storage[index]; }
    size_t GetSize() const { return m_storage.GetSize(); }
    size_t GetCount() const { return m_storage.GetCount(); }
    size_t GetCapacity() const { return m_storage.GetCapacity(); }
    bool IsEmpty() const { return m_storage.IsEmpty(); }

protected:
    GuArrayTempl<T> m_storage;
};

// Oldest first.
template <class T>
class GuFifoStackTempl : public GuStackTempl<T> {
public:
    size_t GetPopIndex() const override { return 0; }
};

// Newest first.
template <class T>
class GuLifoStackTempl : public GuStackTempl<T> {
public:
    size_t GetPopIndex() const override { return this->GetCount() - 1; }
};

#endif
