/*
 * Keeps short lists inside the object and moves them to a heap vector once they outgrow it. The
 * size alone decides where the elements are, so each change of size across N has to carry them
 * over, which resize, insert and erase do. Such a crossing makes earlier iterators, pointers and
 * references useless, even when the list only shrinks.
 */
#pragma once
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace tallisk {

// A vector that holds up to N elements in place and only more of them in memory of its own, with
// as much of a vector's interface as the container uses.  The elements lie in place while there
// are at most N of them, else all of them in the heap vector.
template <class T, std::size_t N>
class TInlineVector {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using iterator = T*;
    using const_iterator = const T*;

    TInlineVector() = default;
    TInlineVector(std::initializer_list<T> values) { assign(values.begin(), values.end()); }
    TInlineVector(const TInlineVector& other) { assign(other.begin(), other.end()); }
    TInlineVector(TInlineVector&& other) noexcept { Take(other); }
    TInlineVector& operator=(const TInlineVector& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    TInlineVector& operator=(TInlineVector&& other) noexcept {
        if (this != &other) Take(other);
        return *this;
    }
    TInlineVector& operator=(std::initializer_list<T> values) {
        assign(values.begin(), values.end());
        return *this;
    }

    iterator begin() { return OnHeap() ? heap_.data() : inline_; }
    iterator end() { return begin() + size_; }
    const_iterator begin() const { return OnHeap() ? heap_.data() : inline_; }
    const_iterator end() const { return begin() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return begin()[i]; }
    const T& operator[](std::size_t i) const { return begin()[i]; }
    T& front() { return *begin(); }
    const T& front() const { return *begin(); }
    T& back() { return begin()[size_ - 1]; }
    const T& back() const { return begin()[size_ - 1]; }

    // Up to N elements need no memory. Room reserved on the heap stays unused until the size
    // passes N.
    void reserve(std::size_t n) {
        if (n > N) heap_.reserve(n);
    }
    void clear() { resize(0); }
    // Keeps the first elements, also when they move between the two places.
    void resize(std::size_t n) {
        if (n > N) {
            if (!OnHeap()) heap_.assign(inline_, inline_ + size_);
            heap_.resize(n);
        } else if (OnHeap()) {
            // With N = 4, going from 6 elements to 3 copies the first three back into place and
            // empties the heap vector.
            std::copy(heap_.begin(), heap_.begin() + static_cast<std::ptrdiff_t>(n), inline_);
            heap_.clear();
        }
        // Set last, because OnHeap above must still answer for the old size.
        size_ = n;
    }
    void push_back(const T& value) { insert(end(), value); }
    iterator insert(const_iterator at, const T& value) {
        const auto index = static_cast<std::ptrdiff_t>(at - begin());
        // `value` may refer to an element of this vector, which the shift or the move to the heap
        // would change.
        const T copy = value;
        if (size_ + 1 > N) {
            if (!OnHeap()) heap_.assign(inline_, inline_ + size_);
            ++size_;
            return &*heap_.insert(heap_.begin() + index, copy);
        }
        // Shifts from the back, since source and target overlap.
        std::move_backward(inline_ + index, inline_ + size_, inline_ + size_ + 1);
        inline_[index] = copy;
        ++size_;
        return inline_ + index;
    }
    iterator erase(const_iterator at) { return erase(at, at + 1); }
    iterator erase(const_iterator first, const_iterator last) {
        const auto from = static_cast<std::ptrdiff_t>(first - begin());
        const auto to = static_cast<std::ptrdiff_t>(last - begin());
        if (OnHeap()) {
            heap_.erase(heap_.begin() + from, heap_.begin() + to);
            // size_ still has the old count here, so resize sees the elements on the heap and
            // brings them back if at most N remain; otherwise it only updates size_.
            resize(heap_.size());
        } else {
            std::move(inline_ + to, inline_ + size_, inline_ + from);
            size_ -= static_cast<std::size_t>(to - from);
        }
        return begin() + from;
    }
    template <class It>
    void assign(It first, It last) {
        // Clearing comes first, so the range must not lie in this vector; copy assignment checks
        // for itself for that reason.
        clear();
        for (; first != last; ++first) push_back(*first);
    }

    friend bool operator==(const TInlineVector& a, const TInlineVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const TInlineVector& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    // Exactly N elements still lie in place.
    bool OnHeap() const { return size_ > N; }
    // Copies all N slots whatever the size, takes over the heap memory and leaves `other` empty
    // and usable.
    void Take(TInlineVector& other) {
        std::copy(other.inline_, other.inline_ + N, inline_);
        heap_ = std::move(other.heap_);
        size_ = other.size_;
        other.heap_.clear();
        other.size_ = 0;
    }

    T inline_[N] = {};
    std::vector<T> heap_;
    std::size_t size_ = 0;
};

}  // namespace tallisk
