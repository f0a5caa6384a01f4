// Spare storage the interpreter keeps for reuse (freed frames and variables,
// released arrays' blocks and slot tables), counted in bytes: kept items
// stand oldest first, the newest is handed out first, and past the budget
// the oldest go.
#ifndef AGENT_SHELL_VTCL_SPARES_H
#define AGENT_SHELL_VTCL_SPARES_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "vtcl_budgets.h"

template <typename T> class vtclSpares {
public:
    // Keeps an item that takes bytes; false (the item left as it is) when it
    // alone is over the budget.
    bool Keep(T &item, size_t bytes, size_t budget) {
        if (bytes > budget) return false;
        if (count_ == items_.size()) Grow();
        Item &slot = items_[(head_ + count_) & (items_.size() - 1)];
        slot.item = std::move(item);
        slot.bytes = bytes;
        count_++;
        bytes_ += bytes;
        while (bytes_ > budget) DropOldest();
        return true;
    }
    // The newest item, when there is one.
    bool Take(T *item) {
        if (count_ == 0) return false;
        Item &slot = items_[(head_ + count_ - 1) & (items_.size() - 1)];
        *item = std::move(slot.item);
        slot.item = T();
        bytes_ -= slot.bytes;
        count_--;
        return true;
    }
    // The newest item that matches; the newer ones move down one place.
    template <typename Match> bool TakeIf(Match match, T *item) {
        const size_t mask = items_.size() - 1;
        for (size_t k = count_; k-- > 0;) {
            Item &slot = items_[(head_ + k) & mask];
            if (!match(slot.item)) continue;
            *item = std::move(slot.item);
            bytes_ -= slot.bytes;
            for (size_t j = k; j + 1 < count_; j++) items_[(head_ + j) & mask] = std::move(items_[(head_ + j + 1) & mask]);
            items_[(head_ + count_ - 1) & mask] = Item{};
            count_--;
            return true;
        }
        return false;
    }
    void Clear() {
        items_.clear();
        head_ = 0;
        count_ = 0;
        bytes_ = 0;
    }
    size_t bytes() const { return bytes_; }
    size_t size() const { return count_; }

private:
    struct Item {
        T item{};
        size_t bytes = 0;
    };
    void Grow() {
        std::vector<Item> grown(items_.empty() ? 16 : items_.size() * 2);
        for (size_t k = 0; k < count_; k++) grown[k] = std::move(items_[(head_ + k) & (items_.size() - 1)]);
        items_.swap(grown);
        head_ = 0;
    }
    void DropOldest() {
        Item &slot = items_[head_];
        bytes_ -= slot.bytes;
        slot = Item{};
        head_ = (head_ + 1) & (items_.size() - 1);
        count_--;
    }
    std::vector<Item> items_;  // a power of two long
    size_t head_ = 0;
    size_t count_ = 0;
    size_t bytes_ = 0;
};

// The heap bytes a string takes beyond the string itself.
inline size_t vtclHeapBytes(const std::string &text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

// Gives back the storage of a long string (before it is kept as spare).
inline void vtclTrimSpare(std::string &text) {
    if (text.capacity() > VTCL_LONGEST_SPARE_TEXT) std::string().swap(text);
    else text.clear();
}

#endif
