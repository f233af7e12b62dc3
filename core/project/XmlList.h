#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tarvik {

class XmlNodePool;

/// The ordered list a node keeps its attributes or its children in. A reader fills it once, at
/// its exact size, with a slice of the document's memory (which the node holds while it lives),
/// so that reading a large tree takes no heap allocation per list; any other list, and a slice
/// as soon as its size changes, keeps its elements in ordinary heap storage. Copying or moving
/// out of a list never takes the slice along, so a list may outlive the node it came from.
///
/// Iterators are plain pointers: standard algorithms and std::span work on it. It is built from
/// a std::vector implicitly; making a std::vector of it is explicit, as it copies every element.
template <typename T> class XmlList {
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
    XmlList(std::vector<T> items) : m_heap(std::move(items)) {}
    XmlList(std::initializer_list<T> items) : m_heap(items) {}
    template <std::input_iterator It> XmlList(It first, It last) : m_heap(first, last) {}
    XmlList(const XmlList& other) : m_heap(other.begin(), other.end()) {}
    XmlList(XmlList&& other) : m_heap(std::move(other).take()) {}
    ~XmlList() { dropSlice(); }

    XmlList& operator=(const XmlList& other) {
        if (this != &other) {
            replace(std::vector<T>(other.begin(), other.end()));
        }
        return *this;
    }
    XmlList& operator=(XmlList&& other) {
        if (this != &other) {
            replace(std::move(other).take());
        }
        return *this;
    }
    XmlList& operator=(std::vector<T> items) {
        replace(std::move(items));
        return *this;
    }
    XmlList& operator=(std::initializer_list<T> items) {
        replace(std::vector<T>(items));
        return *this;
    }

    explicit operator std::vector<T>() const { return std::vector<T>(begin(), end()); }

    T* data() { return m_slice ? m_slice : m_heap.data(); }
    const T* data() const { return m_slice ? m_slice : m_heap.data(); }
    std::size_t size() const { return m_slice ? m_sliceSize : m_heap.size(); }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return m_slice ? m_sliceSize : m_heap.capacity(); }

    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const T* cbegin() const { return begin(); }
    const T* cend() const { return end(); }

    T& operator[](std::size_t i) { return data()[i]; }
    const T& operator[](std::size_t i) const { return data()[i]; }
    T& at(std::size_t i) { return data()[checked(i)]; }
    const T& at(std::size_t i) const { return data()[checked(i)]; }
    T& front() { return *data(); }
    const T& front() const { return *data(); }
    T& back() { return end()[-1]; }
    const T& back() const { return end()[-1]; }

    void reserve(std::size_t n) { heap(n).reserve(n); }
    void clear() {
        dropSlice();
        m_heap.clear();
    }
    // An item taken by value may be one of this list's own elements, which leave a slice.
    void push_back(T item) { heap(size() + 1).push_back(std::move(item)); }
    template <typename... Args> T& emplace_back(Args&&... args) {
        if (m_slice) {
            T item(std::forward<Args>(args)...);
            return heap(size() + 1).emplace_back(std::move(item));
        }
        return m_heap.emplace_back(std::forward<Args>(args)...);
    }
    void pop_back() { heap(size()).pop_back(); }

    T* insert(const T* at, T item) {
        return insertAt(at, 1, [&](auto& v, auto p) { v.insert(p, std::move(item)); });
    }
    template <std::input_iterator It> T* insert(const T* at, It first, It last) {
        // The range may be this list's own elements: copy it before the list moves.
        std::vector<T> items(first, last);
        return insertAt(at, items.size(), [&](auto& v, auto p) {
            v.insert(p, std::make_move_iterator(items.begin()),
                     std::make_move_iterator(items.end()));
        });
    }
    T* insert(const T* at, std::initializer_list<T> items) {
        return insert(at, items.begin(), items.end());
    }
    T* erase(const T* at) { return erase(at, at + 1); }
    T* erase(const T* first, const T* last) {
        const auto from = first - begin();
        const auto count = last - first;
        auto& items = heap(size());
        items.erase(items.begin() + from, items.begin() + from + count);
        return data() + from;
    }

    friend std::size_t erase_if(XmlList& list, auto predicate) {
        const auto kept = std::remove_if(list.begin(), list.end(), predicate);
        const auto removed = static_cast<std::size_t>(list.end() - kept);
        if (removed != 0) {
            list.erase(kept, list.end());
        }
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
        m_slice = first;
        m_sliceSize = count;
    }

    std::size_t checked(std::size_t i) const {
        if (i >= size()) {
            throw std::out_of_range("XmlList::at");
        }
        return i;
    }

    void dropSlice() {
        if (m_slice) {
            std::destroy_n(m_slice, m_sliceSize);
            m_slice = nullptr;
            m_sliceSize = 0;
        }
    }

    // The elements as a heap vector, this list left empty.
    std::vector<T> take() && {
        if (!m_slice) {
            return std::move(m_heap);
        }
        std::vector<T> items(std::make_move_iterator(m_slice),
                             std::make_move_iterator(m_slice + m_sliceSize));
        dropSlice();
        return items;
    }

    void replace(std::vector<T> items) {
        dropSlice();
        m_heap = std::move(items);
    }

    // The heap storage, holding the elements of a slice first (with room for `room`).
    std::vector<T>& heap(std::size_t room) {
        if (m_slice) {
            std::vector<T> items;
            items.reserve(std::max(room, m_sliceSize));
            std::move(m_slice, m_slice + m_sliceSize, std::back_inserter(items));
            dropSlice();
            m_heap = std::move(items);
        }
        return m_heap;
    }

    template <typename Insert> T* insertAt(const T* at, std::size_t count, Insert insert) {
        const auto index = at - begin();
        auto& items = heap(size() + count);
        insert(items, items.begin() + index);
        return data() + index;
    }

    T* m_slice = nullptr;
    std::size_t m_sliceSize = 0;
    std::vector<T> m_heap;
};

} // namespace tarvik
