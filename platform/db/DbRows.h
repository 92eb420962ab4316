#pragma once

#include <QString>
#include <QVariant>

#include <memory>

struct DriverQuery;

// The rows of one statement a connection ran, read forward: the one result type the database
// layer hands out, so that no caller deals with the driver's own.
class DbRows
{
public:
    DbRows(DbRows&& other) noexcept;
    DbRows& operator=(DbRows&& other) noexcept;
    ~DbRows();

    // Moves to the next row; false after the last one.
    bool next();
    // A column of the current row, by position or by name.
    QVariant value(int column) const;
    QVariant value(const QString& name) const;
    // Whether a column of the current row is NULL.
    bool isNull(int column) const;
    // Lets go of the rows before the end (a reader's lock, the driver's memory).
    void finish();

private:
    // Only the layer's driver access makes rows, from a query that ran.
    friend class DbDriver;
    explicit DbRows(std::unique_ptr<DriverQuery> query);

    std::unique_ptr<DriverQuery> FQuery;
};
