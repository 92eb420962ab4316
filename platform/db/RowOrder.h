#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

// An order a result set puts its rows in after reading them, for an order that SQL cannot give
// on every engine: by a key computed once a row from one field, compared byte by byte. The sort
// is stable, so rows with equal keys keep the statement's own order.
struct RowOrder {
    QString field;
    std::function<QByteArray(const QVariant&)> key;

    // The places of count rows in this order, given each row's value of the field: places[i] is
    // the row that goes to place i. The keys are kept in one block of bytes, not an allocation
    // each, so that ordering a large result costs little beside it.
    std::vector<qsizetype> places(qsizetype count, const std::function<QVariant(qsizetype)>& valueAt) const;

    // Moves each of the rows once into the place the places give it.
    template <class Row>
    static void apply(QList<Row>& rows, const std::vector<qsizetype>& places);
};

template <class Row>
void RowOrder::apply(QList<Row>& rows, const std::vector<qsizetype>& places)
{
    // Follow each cycle of the permutation: a row moves once, one row is held aside per cycle.
    std::vector<bool> placed(places.size(), false);
    for (size_t start = 0; start < places.size(); ++start) {
        if (placed[start])
            continue;
        Row moving = std::move(rows[qsizetype(start)]);
        size_t place = start;
        for (;;) {
            placed[place] = true;
            const auto from = size_t(places[place]);
            if (from == start)
                break;
            rows[qsizetype(place)] = std::move(rows[qsizetype(from)]);
            place = from;
        }
        rows[qsizetype(place)] = std::move(moving);
    }
}
