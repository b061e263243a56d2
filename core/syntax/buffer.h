// The shared, immutable token buffer that parsers and views point into.
// Copying a handle is O(1). The count is a plain integer, not an atomic
// one: every expansion builds its own buffers, and none is kept in a static
// or handed to another thread.
#pragma once

#include <cstddef>
#include <utility>

#include "token.h"
#include "base/vec.h"

namespace syntax {

class Buffer {
public:
    Buffer() = default;
    static Buffer make(Vec<Token> toks);  // ast.cpp
    Buffer(const Buffer& o) noexcept : cell_(o.cell_) {
        if (cell_) ++cell_->refs;
    }
    Buffer(Buffer&& o) noexcept : cell_(std::exchange(o.cell_, nullptr)) {}
    Buffer& operator=(Buffer o) noexcept {
        std::swap(cell_, o.cell_);
        return *this;
    }
    ~Buffer() {
        if (cell_ && --cell_->refs == 0) destroy(cell_);
    }

    explicit operator bool() const { return cell_ != nullptr; }
    const Vec<Token>& operator*() const { return cell_->toks; }
    const Vec<Token>* operator->() const { return &cell_->toks; }
    friend bool operator==(const Buffer& a, const Buffer& b) { return a.cell_ == b.cell_; }
    friend bool operator!=(const Buffer& a, const Buffer& b) { return a.cell_ != b.cell_; }

private:
    struct Cell {
        Vec<Token> toks;
        size_t refs = 1;
    };
    // Out of line, so that every handle's destructor does not inline the
    // destruction of a token vector.
    static void destroy(Cell* cell) noexcept;  // ast.cpp
    Cell* cell_ = nullptr;
};

}  // namespace syntax
