#include "reader/held_window.h"

#include <algorithm>

namespace nimbra {

int64_t HeldWindow::readAhead(int64_t position) const
{
    return _bytes.count() - std::max<int64_t>(position - _start, 0);
}

void HeldWindow::restartAt(int64_t offset)
{
    if (_start <= offset && offset <= end()) {
        _bytes.keep(offset - _start);
    } else {
        _start = offset;
        _bytes = ChunkedByteWindow();
    }
}

bool HeldWindow::copy(uint8_t* destination, int64_t offset, int64_t count) const
{
    return _bytes.copy(destination, offset - _start, count);
}

std::vector<uint8_t> HeldWindow::head(int64_t count) const
{
    const int64_t n = std::min<int64_t>(count, _bytes.count());
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<int64_t>(n, 0)));
    if (n > 0)
        _bytes.copy(bytes.data(), 0, n);
    return bytes;
}

void HeldWindow::trimBehind(int64_t position, int64_t limit, int64_t keep)
{
    const int64_t behind = position - _start;
    if (behind > limit) {
        const int64_t drop = behind - keep;
        _bytes.advance(drop);
        _start += drop;
    }
}

} // namespace nimbra
