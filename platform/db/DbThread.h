#pragma once

#include "platform/db/DbConnection.h"

#include <QElapsedTimer>
#include <QString>

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class BatchWriter;
struct BatchTable;

// A connection of its own in a thread of its own, running one job at a time while the caller goes
// on with its work. Worth it where the database works in processes of its own (PostgreSQL): a
// caller that waited for each statement would idle all that time. The caller sends a job, goes on,
// and later waits for its end; a job that failed is held, to be sent again or dropped. The
// connection is opened as the caller's own was, at the first job, and kept; after a while without
// a job the thread asks whether it still answers, and opens it again when not (the database may
// have dropped it meanwhile).
class DbThread
{
public:
    // What a job works with: the thread's connection, and batch writers kept on it from one job to
    // the next (their statements stay prepared).
    class Context
    {
    public:
        explicit Context(DbConnection& connection)
            : connection(connection)
        {
        }
        ~Context();
        DbConnection& connection;
        // The writer of the table, made at its first use.
        BatchWriter& writer(const BatchTable& table, const QString& what);

    private:
        std::map<QString, std::unique_ptr<BatchWriter>> FWriters;
    };
    // Runs in the thread; may be run again after a failure, so it starts its results afresh.
    // Throws its failure (DbError).
    using Job = std::function<void(Context& context)>;

    // idleCheckMs: how long the connection is idle before the next job asks whether it still
    // answers (0: before every job).
    explicit DbThread(int idleCheckMs = 1000);
    // Waits for a job under way, then closes the connection and ends the thread.
    ~DbThread();
    DbThread(const DbThread&) = delete;
    DbThread& operator=(const DbThread&) = delete;

    // Sends a job to run on a connection to the database of like, opened as like was. Only when no
    // job is under way or held. While like is closed the job fails as a statement on it would:
    // the thread works for a connection that is open.
    void send(const DbConnection& like, Job job);
    // A job can be sent now without waiting: none is under way, or it has ended.
    bool free() const;
    // Waits for the end of the job under way, if any. A failure is thrown and the job held for
    // resend() or drop().
    void wait();
    bool holdsFailed() const;
    // Sends the job held since its failure again (to fail at once if like has been closed since).
    void resend();
    // Forgets the job sent; one under way is waited for first (it cannot be called back): answers
    // whether it ran to its end.
    bool drop();
    // The connection is closed once the job under way has ended, and opened at the next job.
    void closeConnection();

private:
    enum class State { Idle, Sent, Ended, Failed };
    struct Target {
        QString connectionString;
        QString baseFolder;
        DbConnection::Credentials credentials;
    };
    void work();
    // Fails the job at once, as its caller's connection is closed; false when it is open.
    bool refuseClosed(std::unique_lock<std::mutex>& lock);
    // In the thread: runs the job sent; its failure, if any.
    std::exception_ptr run(Context& context);
    void waitForEnd(std::unique_lock<std::mutex>& lock);

    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FEnded;
    State FState = State::Idle;
    Target FTarget;
    Job FJob;
    // The caller's connection, read by the caller only.
    const DbConnection* FLike = nullptr;
    std::exception_ptr FFailure;
    bool FCloseWanted = false;
    bool FQuit = false;
    const int FIdleCheckMs;
    // In the thread: since the last job ended.
    QElapsedTimer FIdle;
    std::thread FThread;
};
