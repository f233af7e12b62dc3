#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace tarvik {

class XmlNodePool;

/// The ordered list a node keeps its attributes or its children in. A reader fills it once, at
/// its exact size, with a slice of the document's memory (which the node holds while it lives),
/// so that reading a large tree takes no heap allocation per list; any other list, and a slice
/// as soon as it grows, keeps its elements in heap storage of its own. Copying or moving out of
/// a list never takes the slice along, so a list may outlive the node it came from.
///
/// It takes two words, as every node has two such lists: a slice is told from heap storage by
/// having no capacity of its own. Iterators are plain pointers: standard algorithms and
/// std::span work on it. It is built from a std::vector implicitly; making a std::vector of it
/// is explicit, as it copies every element.
template <typename T> class XmlList {
    // Growing moves the elements, which must not fail half way.
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    XmlList() = default;
    XmlList(std::vector<T> items)
        : XmlList(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end())) {}
    XmlList(std::initializer_list<T> items) : XmlList(items.begin(), items.end()) {}
    template <std::input_iterator It> XmlList(It first, It last) { append(first, last); }
    XmlList(const XmlList& other) : XmlList(other.begin(), other.end()) {}
    XmlList(XmlList&& other) noexcept { takeFrom(other); }
    ~XmlList() { release(); }

    XmlList& operator=(const XmlList& other) {
        if (this != &other) {
            *this = XmlList(other);
        }
        return *this;
    }
    XmlList& operator=(XmlList&& other) noexcept {
        if (this != &other) {
            release();
            takeFrom(other);
        }
        return *this;
    }
    XmlList& operator=(std::vector<T> items) { return *this = XmlList(std::move(items)); }
    XmlList& operator=(std::initializer_list<T> items) { return *this = XmlList(items); }

    explicit operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::size_t capacity() const { return isSlice() ? m_size : m_capacity; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }

    T& operator[](std::size_t i) { return m_data[i]; }
    const T& operator[](std::size_t i) const { return m_data[i]; }
    T& at(std::size_t i) { return m_data[checked(i)]; }
    const T& at(std::size_t i) const { return m_data[checked(i)]; }
    T& front() { return *m_data; }
    const T& front() const { return *m_data; }
    T& back() { return end()[-1]; }
    const T& back() const { return end()[-1]; }

    void reserve(std::size_t n) {
        if (n > capacity()) {
            reallocate(n);
        }
    }
    void clear() {
        std::destroy_n(m_data, m_size);
        m_size = 0;
    }
    // An item taken by value may be one of this list's own elements, which growing moves.
    void push_back(T item) { emplace_back(std::move(item)); }
    template <typename... Args> T& emplace_back(Args&&... args) {
        if (m_size == capacity()) {
            // The arguments may be this list's own elements: make the item before they move.
            T item(std::forward<Args>(args)...);
            grow(1);
            ::new (static_cast<void*>(end())) T(std::move(item));
        } else {
            ::new (static_cast<void*>(end())) T(std::forward<Args>(args)...);
        }
        return m_data[m_size++];
    }
    void pop_back() { erase(end() - 1); }

    T* insert(const T* at, T item) {
        const auto index = at - begin();
        push_back(std::move(item));
        return rotateIn(index, 1);
    }
    template <std::input_iterator It> T* insert(const T* at, It first, It last) {
        const auto index = at - begin();
        // The range may be this list's own elements: copy it before the list moves.
        std::vector<T> items(first, last);
        append(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
        return rotateIn(index, items.size());
    }
    T* insert(const T* at, std::initializer_list<T> items) {
        return insert(at, items.begin(), items.end());
    }
    T* erase(const T* at) { return erase(at, at + 1); }
    T* erase(const T* first, const T* last) {
        T* const from = begin() + (first - begin());
        if (first == last) {
            return from;
        }
        T* const kept = std::move(from + (last - first), end(), from);
        std::destroy(kept, end());
        m_size = static_cast<std::uint32_t>(kept - begin());
        return from;
    }

    friend std::size_t erase_if(XmlList& list, auto predicate) {
        const auto kept = std::remove_if(list.begin(), list.end(), predicate);
        const auto removed = static_cast<std::size_t>(list.end() - kept);
        list.erase(kept, list.end());
        return removed;
    }

    // The item is taken by value: it may be one of the list's own elements.
    friend std::size_t erase(XmlList& list, T item) {
        return erase_if(list, [&](const T& each) { return each == item; });
    }

    friend bool operator==(const XmlList& a, const XmlList& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const XmlList& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    friend class XmlNodePool;

    // Takes as its elements the count ones already built at first, in memory that outlives the
    // list; it destroys them but never frees that memory. The list must be empty.
    void adoptSlice(T* first, std::size_t count) {
        m_data = first;
        m_size = fitting(count);
        m_capacity = 0;
    }

    bool isSlice() const { return m_capacity == 0 && m_data != nullptr; }

    static constexpr std::size_t largest = std::numeric_limits<std::uint32_t>::max();

    static std::uint32_t fitting(std::size_t count) {
        if (count > largest) {
            throw std::length_error("XmlList");
        }
        return static_cast<std::uint32_t>(count);
    }

    std::size_t checked(std::size_t i) const {
        if (i >= m_size) {
            throw std::out_of_range("XmlList::at");
        }
        return i;
    }

    void release() {
        std::destroy_n(m_data, m_size);
        if (!isSlice() && m_data != nullptr) {
            std::allocator<T>().deallocate(m_data, m_capacity);
        }
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Takes the other list's heap storage as it stands, or a slice's elements into storage of
    // its own; the other list is left empty.
    void takeFrom(XmlList& other) {
        if (other.isSlice()) {
            append(std::make_move_iterator(other.begin()), std::make_move_iterator(other.end()));
            other.release();
            return;
        }
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }

    // Heap storage for `capacity` elements (at least the ones there are), the elements moved in.
    void reallocate(std::size_t capacity) {
        const std::uint32_t room = fitting(capacity);
        T* const storage = std::allocator<T>().allocate(room);
        std::uninitialized_move_n(m_data, m_size, storage);
        const std::uint32_t size = m_size;
        release();
        m_data = storage;
        m_size = size;
        m_capacity = room;
    }

    // Room for `more` elements beyond the ones there are, the storage doubled at least.
    void grow(std::size_t more) {
        const std::size_t needed = std::size_t{m_size} + more;
        if (needed > capacity()) {
            reallocate(std::max(needed, std::min(std::size_t{m_size} * 2, largest)));
        }
    }

    template <typename It> void append(It first, It last) {
        if constexpr (std::forward_iterator<It>) {
            grow(static_cast<std::size_t>(std::distance(first, last)));
        }
        for (; first != last; ++first) {
            emplace_back(*first);
        }
    }

    // Moves the count elements at the end to index, the ones there after them.
    T* rotateIn(std::ptrdiff_t index, std::size_t count) {
        T* const at = begin() + index;
        std::rotate(at, end() - static_cast<std::ptrdiff_t>(count), end());
        return at;
    }

    T* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0; // 0 for a slice, which is not this list's to free
};

} // namespace tarvik
