#include "platform/icmp/HostResolver.h"

#include "platform/icmp/HostAddress.h"
#include "platform/icmp/IcmpClient.h"
#include "platform/icmp/IcmpError.h"

#include <mutex>
#include <system_error>
#include <thread>

// A lookup on its way; shared by the thread that runs it and every resolver that waits for it.
struct HostResolver::Running {
    std::mutex mutex;
    bool done = false;
    Answer answer;
};

namespace
{

// The lookups running in the process, by name. Never destroyed: a lookup that a silent name
// server holds may still end while the process exits.
struct Registry {
    std::mutex mutex;
    QHash<QString, std::shared_ptr<HostResolver::Running>> running;
};

Registry& Lookups()
{
    static Registry* registry = new Registry;
    return *registry;
}

HostResolver::Answer resolve(const QString& name, AddressFamily family)
{
    HostResolver::Answer answer;
    try {
        answer.address = IcmpClient::resolveHost(name, family);
        answer.state = HostResolver::Answer::Resolved;
    } catch (const IcmpError& error) {
        answer.state = HostResolver::Answer::Failed;
        answer.error = QString::fromUtf8(error.what());
    }
    return answer;
}

// The registry's key of a lookup: the same name asked for another family is another lookup.
QString registryKey(const QString& name, AddressFamily family)
{
    return addressFamilyName(family) + u' ' + name;
}

// Runs the lookup on a thread of its own; called with the registry locked.
std::shared_ptr<HostResolver::Running> start(Registry& registry, const QString& name, AddressFamily family)
{
    auto running = std::make_shared<HostResolver::Running>();
    const QString key = registryKey(name, family);
    try {
        std::thread([running, name, family, key] {
            HostResolver::Answer answer = resolve(name, family);
            {
                const std::lock_guard lock(running->mutex);
                running->answer = std::move(answer);
                running->done = true;
            }
            Registry& lookups = Lookups();
            const std::lock_guard lock(lookups.mutex);
            lookups.running.remove(key);
        }).detach();
    } catch (const std::system_error& error) {
        running->done = true;
        running->answer.state = HostResolver::Answer::Failed;
        running->answer.error = QStringLiteral("Cannot resolve host name \"%1\": %2")
                                    .arg(name, QString::fromLocal8Bit(error.what()));
        return running;
    }
    registry.running.insert(key, running);
    return running;
}

} // namespace

HostResolver::HostResolver(std::chrono::milliseconds timeLimit, AddressFamily family)
    : FTimeLimit(timeLimit)
    , FFamily(family)
{
}

HostResolver::~HostResolver() = default;

HostResolver::Answer HostResolver::lookup(const QString& host)
{
    const QString name = HostAddress::trimmed(host);
    // Addresses, and texts refused before any lookup, are answered at once.
    if (HostAddress::parse(name).kind() != HostAddress::Kind::HostName)
        return resolve(name, FFamily);

    if (!FEntries.contains(name)) {
        Entry entry;
        entry.deadline = Clock::now() + 2 * FTimeLimit;
        FEntries.insert(name, entry);
        FWaiting.push_back(name);
    }
    startWaiting();

    Entry& entry = FEntries[name];
    if (entry.answer.state != Answer::Waiting)
        return entry.answer;
    if (entry.running) {
        const std::lock_guard lock(entry.running->mutex);
        if (entry.running->done) {
            entry.answer = entry.running->answer;
            entry.running.reset();
            return entry.answer;
        }
    }
    if (Clock::now() >= entry.deadline) {
        FNameServerSilent = FNameServerSilent || entry.running;
        return fail(entry, name,
            QStringLiteral("no answer from the name server within %1 ms").arg(FTimeLimit.count()));
    }
    if (!entry.running && FNameServerSilent)
        return fail(entry, name, QStringLiteral("no answer from the name server in time for other names"));
    return entry.answer;
}

HostResolver::Answer HostResolver::fail(Entry& entry, const QString& name, const QString& why)
{
    entry.answer.state = Answer::Failed;
    entry.answer.error = QStringLiteral("Cannot resolve host name \"%1\": %2").arg(name, why);
    entry.running.reset();
    return entry.answer;
}

void HostResolver::startWaiting()
{
    if (FWaiting.empty())
        return;
    Registry& lookups = Lookups();
    const std::lock_guard lock(lookups.mutex);
    while (!FWaiting.empty()) {
        const QString name = FWaiting.front();
        Entry& entry = FEntries[name];
        if (entry.answer.state == Answer::Waiting && !FNameServerSilent) {
            // A lookup of the name that an earlier resolver left running is waited for.
            entry.running = lookups.running.value(registryKey(name, FFamily));
            if (!entry.running) {
                if (lookups.running.size() >= MostLookups)
                    return;
                entry.running = start(lookups, name, FFamily);
            }
            entry.deadline = Clock::now() + FTimeLimit;
        }
        FWaiting.pop_front();
    }
}
