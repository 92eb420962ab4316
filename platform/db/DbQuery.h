#pragma once

#include "platform/db/SqlStatement.h"
#include "platform/db/WriteTarget.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class DbConnection;
class RowWriter;

// A result set on a DbConnection, read once into memory so that record count, record number,
// locate and backward moves work on every driver. Fields are found by name without regard to
// case. The result of a statement that names its write target (a table and its key column, which
// the result must hold) can be written row by row: edit() or append(), setValue(), post() writes
// the one row by its key (see RowWriter). Failures throw DbError.
class DbQuery : public QObject
{
    Q_OBJECT
public:
    explicit DbQuery(DbConnection* connection = nullptr, QObject* parent = nullptr);
    ~DbQuery() override;

    DbConnection* connection() const;
    // Closes the query first.
    void setConnection(DbConnection* connection);

    // A new statement closes the query. A bare text is read-only: rows can be written only
    // through a statement that names its write target.
    void setSql(const QString& text, const QVariantList& values = {});
    void setStatement(const SqlStatement& statement);
    QString sql() const { return FSql; }
    QVariantList values() const { return FValues; }

    // Runs the statement and reads every row; the cursor stands on the first row.
    void open();
    // Harmless when closed; drops a pending edit.
    void close();
    bool isOpen() const { return FOpen; }
    // Runs the statement as a command (nothing to read); returns the rows affected (-1 unknown).
    int execSql();

    void first();
    void next();
    void prior();
    void last();
    // End-of-data: set by open/first on an empty result, by next() past the last row and by last().
    bool eof() const { return FEof; }
    // Beginning-of-data: set by open and first(), and by prior() on the first row.
    bool bof() const { return FBof; }
    int recordCount() const { return static_cast<int>(FRows.size()); }
    // 1-based number of the current row; 0 when there is none.
    int recNo() const;
    // Moves to row n (1-based); a number outside the rows is ignored.
    void setRecNo(int recNo);
    // Moves to the first row whose field equals value exactly (numbers by value); false and no move
    // when there is none.
    bool locate(const QString& field, const QVariant& value);

    int fieldCount() const { return static_cast<int>(FFieldNames.size()); }
    QString fieldName(int index) const;
    // Index of the field, without regard to case; -1 when the result has none.
    int fieldIndex(const QString& name) const;
    // The type the result declares for the field.
    QMetaType::Type fieldType(const QString& name) const;
    QMetaType::Type fieldType(int index) const;

    // Values of the current row (or of the row being edited or appended); null when there is no
    // row. An unknown field name throws DbError.
    QVariant value(const QString& name) const;
    QVariant value(int index) const;
    // Value of a field in any row (0-based) without moving the cursor, for views that draw only
    // the rows they show; the row being edited gives its edited values. Null outside the result.
    QVariant rowValue(int row, int index) const;
    QString asString(const QString& name) const;
    QString asString(int index) const;
    int asInteger(const QString& name) const;
    double asFloat(const QString& name) const;
    bool isNull(const QString& name) const;

    // Row writing, on a result whose statement names its write target; on any other result
    // edit(), append() and deleteRow() throw.
    enum class State { Browse, Edit, Insert };
    State state() const { return FState; }
    // Puts the current row into edit mode; nothing when it already is.
    void edit();
    // Starts a new, empty row at the end; nothing when already appending.
    void append();
    void setValue(const QString& name, const QVariant& value);
    // Writes the edited or new row (only the assigned columns) and takes it into the result; a new
    // row gets the key the database assigned. On failure the row stays in its mode.
    void post();
    void cancel();
    // Deletes the current row from its table and from the result; the cursor stays on the row that
    // follows, or the new last row.
    void deleteRow();

    // Attached views stop following the data until the matching enableControls().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return FDisableCount > 0; }

signals:
    void afterOpen();
    void afterClose();
    // Rows or values changed (post, delete, cancel of an append). Held back while controls are
    // disabled and sent once when they are enabled again.
    void dataChanged();
    // The cursor moved to another row. Held back like dataChanged().
    void currentChanged();

private:
    void requireOpen() const;
    void requireRow() const;
    int requireField(const QString& name) const;
    // The writer of this result's rows; throws when the result cannot be written.
    RowWriter writer() const;
    QList<int> assignedColumns() const;
    const QVariantList* currentValues() const;
    void moveTo(int index, bool bof, bool eof);
    void notifyData();
    void notifyCurrent();
    QString where() const;
    // The rows read, in the statement's row order where it has one.
    QList<QVariantList> ordered(QList<QVariantList> rows) const;

    QPointer<DbConnection> FConnection;
    QString FSql;
    QVariantList FValues;
    WriteTarget FTarget;
    RowOrder FOrder;
    bool FOpen = false;
    // The result's fields: their names and the types the result declares.
    QStringList FFieldNames;
    QList<QMetaType> FFieldTypes;
    QList<QVariantList> FRows;
    int FCurrent = -1;
    bool FBof = true;
    bool FEof = true;

    State FState = State::Browse;
    QVariantList FBuffer;
    QSet<int> FAssigned;
    int FCurrentBeforeInsert = -1;

    int FDisableCount = 0;
    bool FPendingData = false;
    bool FPendingCurrent = false;
};
