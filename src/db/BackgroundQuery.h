#pragma once

#include "db/Connection.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace db {

// Runs one statement at a time on a thread of its own, over a connection of its own to the same
// database (opened at the first start by `open`, on that thread, and kept), and hands the rows
// to the thread that owns this object in blocks as they come: the first rows at once, then a
// block every few tenths of a second. The session's connection stays free for the windows' own
// statements meanwhile: one ODBC connection cannot run a second statement while it still
// delivers the rows of a first, and a lock would make every window wait for the whole fetch.
class BackgroundQuery : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Done, Cancelled, Failed };
    struct Handlers {
        std::function<void(const QList<Column>&)> columns;
        std::function<void(ResultSet&& block)> rows; // compact storage
        std::function<void(Outcome, const QString& error)> finished;
    };

    BackgroundQuery(std::function<std::unique_ptr<Connection>()> open, Handlers handlers, QObject* parent = nullptr);
    // Stops the statement and waits for its thread; nothing is handed over afterwards.
    ~BackgroundQuery() override;

    // Stops the statement before (waiting for it) and starts this one.
    void start(const QString& sql, const Params& params, int timeoutSeconds);
    // Stops the running statement; what was handed over stays, `finished` follows with Cancelled.
    void cancel();
    bool running() const { return running_; }

private:
    struct Job;
    class Sink;
    void run(std::shared_ptr<Job> job);
    void stopAndWait();
    void stopJob(); // under `mutex_`
    // Runs `f` on this object's thread, unless a later start came first.
    void post(quint64 generation, std::function<void()> f);

    std::function<std::unique_ptr<Connection>()> open_;
    Handlers handlers_;
    std::unique_ptr<Connection> connection_; // used by the worker only; interrupted under `mutex_`
    std::mutex mutex_;
    std::shared_ptr<Job> job_;
    std::thread thread_;
    quint64 generation_ = 0;
    bool running_ = false;
};

} // namespace db
