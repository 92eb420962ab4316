/*
 * Runs jobs on a worker thread that owns a DbConnection of its own. send() stores the caller's
 * connection settings and the job under FMutex and sets state Sent. The loop in work() wakes on
 * FWake, runs the job through run() with the lock released, stores any failure and sets Ended,
 * then wakes FEnded. wait() and drop() block on FEnded. wait() brings the thread back to Idle, or
 * on a failure to Failed and rethrows, keeping the job for resend(). send() needs Idle and
 * resend() needs Failed.
 */
#include "platform/db/DbThread.h"

#include "platform/db/BatchWriter.h"

DbThread::Context::~Context() = default;

BatchWriter& DbThread::Context::writer(const BatchTable& table, const QString& what)
{
    // Writers are keyed by the table's signature, so every use of one signature gets the same
    // writer and its prepared statements.
    std::unique_ptr<BatchWriter>& writer = FWriters[table.signature()];
    if (!writer)
        writer = std::make_unique<BatchWriter>(connection, table, what);
    return *writer;
}

// FThread is declared last, so the thread starts only after the mutex, the condition variables and
// the state have been built.
DbThread::DbThread(int idleCheckMs)
    : FIdleCheckMs(idleCheckMs)
    , FThread([this] { work(); })
{
}

DbThread::~DbThread()
{
    {
        std::unique_lock lock(FMutex);
        // A job under way is waited for first; the worker checks FQuit only when no close is
        // wanted and no job is Sent.
        waitForEnd(lock);
        FQuit = true;
    }
    FWake.notify_all();
    FThread.join();
}

void DbThread::send(const DbConnection& like, Job job)
{
    {
        std::unique_lock lock(FMutex);
        Q_ASSERT(FState == State::Idle);
        FLike = &like;
        FTarget = {like.connectionString(), like.baseFolder(), like.credentials()};
        FJob = std::move(job);
        // With like closed, the job ends at once as Ended with its failure stored, so the next
        // wait() throws it.
        if (refuseClosed(lock))
            return;
        FState = State::Sent;
    }
    FWake.notify_all();
}

bool DbThread::refuseClosed(std::unique_lock<std::mutex>&)
{
    try {
        FLike->requireOpen();
        return false;
    } catch (...) {
        FFailure = std::current_exception();
        FState = State::Ended;
        return true;
    }
}

bool DbThread::free() const
{
    std::lock_guard lock(FMutex);
    return FState == State::Idle || FState == State::Ended;
}

bool DbThread::holdsFailed() const
{
    std::lock_guard lock(FMutex);
    return FState == State::Failed;
}

void DbThread::waitForEnd(std::unique_lock<std::mutex>& lock)
{
    FEnded.wait(lock, [this] { return FState != State::Sent; });
}

void DbThread::wait()
{
    std::unique_lock lock(FMutex);
    waitForEnd(lock);
    // On Idle (nothing sent) or Failed (failure already thrown) it returns without throwing again.
    if (FState != State::Ended)
        return;
    if (FFailure) {
        // Failed keeps FJob and FFailure so that resend() can rerun the job or drop() can forget
        // it.
        FState = State::Failed;
        std::rethrow_exception(FFailure);
    }
    FState = State::Idle;
    FJob = nullptr;
}

void DbThread::resend()
{
    {
        std::unique_lock lock(FMutex);
        Q_ASSERT(FState == State::Failed);
        if (refuseClosed(lock))
            return;
        FState = State::Sent;
    }
    FWake.notify_all();
}

bool DbThread::drop()
{
    std::unique_lock lock(FMutex);
    waitForEnd(lock);
    // True only for a job that ended without failure; a failed job or nothing sent gives false.
    const bool ran = FState == State::Ended && !FFailure;
    FState = State::Idle;
    FJob = nullptr;
    FFailure = nullptr;
    return ran;
}

void DbThread::closeConnection()
{
    {
        std::lock_guard lock(FMutex);
        FCloseWanted = true;
    }
    FWake.notify_all();
}

void DbThread::work()
{
    // The connection, its statements and their driver handles live and die in this thread.
    DbConnection connection;
    {
        Context context(connection);
        std::unique_lock lock(FMutex);
        for (;;) {
            FWake.wait(lock, [this] { return FQuit || FCloseWanted || FState == State::Sent; });
            if (FCloseWanted) {
                FCloseWanted = false;
                // The lock is released while closing or running, so the caller can use free(),
                // holdsFailed() and closeConnection() meanwhile.
                lock.unlock();
                connection.close();
                lock.lock();
            } else if (FState == State::Sent) {
                lock.unlock();
                std::exception_ptr failure = run(context);
                lock.lock();
                FFailure = failure;
                FState = State::Ended;
                FEnded.notify_all();
            } else if (FQuit) {
                break;
            }
        }
    }
    // Closed only after Context is destroyed, so its batch writers go before their connection
    // does.
    connection.close();
}

std::exception_ptr DbThread::run(Context& context)
{
    // What the caller set is read under the lock; the caller leaves it alone until the job ends.
    Target target;
    Job job;
    {
        std::lock_guard lock(FMutex);
        target = FTarget;
        job = FJob;
    }
    // FIdle is invalid before the first job, so that job skips the check. With 1000 ms, a job 1.5
    // s after the last one first asks lost().
    const bool check = FIdle.isValid() && FIdle.elapsed() >= FIdleCheckMs;
    DbConnection& connection = context.connection;
    try {
        if (connection.connectionString() != target.connectionString
            || connection.baseFolder() != target.baseFolder) {
            connection.setConnectionString(target.connectionString);
            connection.setBaseFolder(target.baseFolder);
        }
        if (check && connection.lost())
            connection.close();
        connection.open(target.credentials.user, target.credentials.password);
        job(context);
        FIdle.start();
        return nullptr;
    } catch (...) {
        // A connection the database dropped is opened afresh for the next job.
        if (connection.lost())
            connection.close();
        // The idle time counts from the end of a failed job too.
        FIdle.start();
        return std::current_exception();
    }
}
