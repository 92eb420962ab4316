#pragma once

#include <QString>
#include <QStringList>

// Array literals of PostgreSQL ('{1,2,NULL}'), so that the values of many rows go as a few
// parameters of one statement instead of a statement a row.
namespace PgArrayText
{
// The literal of items, each already in its text form.
QString of(const QStringList& items);
// A double in its shortest exact form.
QString number(double value);
} // namespace PgArrayText
