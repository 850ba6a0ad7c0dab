#pragma once
// A view of the first values of a column that holds the column it reads: whatever keeps one
// can read it as long as it keeps it, whatever loads, reloads or cancels meanwhile free. Where
// a pointer into column data is kept beyond the call that took it, it is kept as such a view.
// Free of Qt, as the buffer is.

#include "columns/valuebuffer.h"

#include <cstddef>
#include <memory>
#include <utility>

class TColumnView {
public:
    TColumnView() = default;
    // The first count values of buffer (at most its size); all of them without a count.
    TColumnView(TValueBuffer buffer, std::size_t count) : m_buffer(std::move(buffer)), m_count(m_buffer ? count : 0)
    {
        if (m_buffer && m_count > m_buffer->size())
            m_count = m_buffer->size();
    }
    explicit TColumnView(TValueBuffer buffer) : TColumnView(buffer, buffer ? buffer->size() : 0) {}

    const double* data() const { return m_buffer ? m_buffer->data() : nullptr; }
    std::size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    double operator[](std::size_t i) const { return (*m_buffer)[i]; }
    const double* begin() const { return data(); }
    const double* end() const { return data() + m_count; }
    double front() const { return (*m_buffer)[0]; }
    double back() const { return (*m_buffer)[m_count - 1]; }
    const TValueBuffer& Buffer() const { return m_buffer; }

private:
    TValueBuffer m_buffer;
    std::size_t m_count{0};
};

// Which values a result was computed from, without keeping them: a key that holds no column
// (a load may free it) and yet never takes a column made later for the one it was taken of,
// as an address could where a freed column's memory is used again.
class TColumnKey {
public:
    TColumnKey() = default;
    TColumnKey(const TValueBuffer& buffer, std::size_t count) : m_buffer(buffer), m_count(count) {}

    // The first count values of buffer are those the key was taken of (a column that went is
    // none of them).
    bool Of(const TValueBuffer& buffer, std::size_t count) const
    {
        return count == m_count && m_buffer.lock() == buffer;
    }

private:
    std::weak_ptr<const TColumnValues> m_buffer;
    std::size_t m_count{0};
};

