/*
 * Computes a row permutation by sorting per-row byte keys, which are stored back to back in one
 * buffer and addressed by offset and size.
 */
#include "platform/db/RowOrder.h"

#include <algorithm>
#include <cstring>

namespace
{

struct KeyAt {
    quint32 offset;
    quint32 size;
    qsizetype row;
};

} // namespace

std::vector<qsizetype> RowOrder::places(qsizetype count, const std::function<QVariant(qsizetype)>& valueAt) const
{
    QByteArray keys;
    std::vector<KeyAt> at;
    at.reserve(size_t(count));
    for (qsizetype row = 0; row < count; ++row) {
        const QByteArray rowKey = key(valueAt(row));
        at.push_back({quint32(keys.size()), quint32(rowKey.size()), row});
        keys += rowKey;
    }
    // Byte by byte, a shorter key before a longer one it begins.
    std::stable_sort(at.begin(), at.end(), [&keys](const KeyAt& a, const KeyAt& b) {
        const int common
            = std::memcmp(keys.constData() + a.offset, keys.constData() + b.offset, std::min(a.size, b.size));
        // Example: keys "ab" and "abc" share two equal bytes, so the shorter "ab" sorts first;
        // equal keys compare false both ways and keep their input order.
        return common != 0 ? common < 0 : a.size < b.size;
    });
    std::vector<qsizetype> result;
    result.reserve(at.size());
    for (const KeyAt& key : at)
        result.push_back(key.row);
    return result;
}
