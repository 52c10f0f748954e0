#include "db/BackgroundQuery.h"

#include "db/Error.h"

#include <QElapsedTimer>
#include <QMetaObject>

namespace db {

namespace {

constexpr int kFirstBlockRows = 100;     // painted at once
constexpr qint64 kBlockIntervalMs = 200; // then a block this often
constexpr int kLargestBlockRows = 32768;

} // namespace

struct BackgroundQuery::Job {
    QString sql;
    Params params;
    int timeout = kDefaultTimeoutSeconds;
    quint64 generation = 0;
    std::atomic<bool> stop{false};
    std::atomic<bool> rowsComing{false}; // the statement has run; its rows are being read
};

class BackgroundQuery::Sink : public RowSink {
public:
    Sink(BackgroundQuery& owner, Job& job) : owner_(owner), job_(job) { clock_.start(); }

    void columns(const QList<Column>& columns) override
    {
        columns_ = columns;
        job_.rowsComing = true;
        block_ = ResultSet(columns_, ResultSet::Storage::Compact);
        owner_.post(job_.generation, [o = &owner_, columns] { o->handlers_.columns(columns); });
    }
    bool row(std::vector<core::Value>&& row) override
    {
        if (job_.stop)
            return false;
        block_.appendRow(std::move(row));
        const int n = block_.rowCount();
        if ((!first_ && n >= kFirstBlockRows) || n >= kLargestBlockRows || clock_.elapsed() >= kBlockIntervalMs)
            flush();
        return true;
    }
    bool stopped() const override { return job_.stop; }
    void flush()
    {
        if (block_.isEmpty())
            return;
        block_.squeeze();
        auto block = std::make_shared<ResultSet>(std::move(block_));
        block_ = ResultSet(columns_, ResultSet::Storage::Compact);
        owner_.post(job_.generation, [o = &owner_, block] { o->handlers_.rows(std::move(*block)); });
        first_ = true;
        clock_.restart();
    }

private:
    BackgroundQuery& owner_;
    Job& job_;
    QList<Column> columns_;
    ResultSet block_;
    QElapsedTimer clock_;
    bool first_ = false;
};

BackgroundQuery::BackgroundQuery(std::function<std::unique_ptr<Connection>()> open, Handlers handlers, QObject* parent)
    : QObject(parent)
    , open_(std::move(open))
    , handlers_(std::move(handlers))
{
}

BackgroundQuery::~BackgroundQuery()
{
    stopAndWait();
}

void BackgroundQuery::post(quint64 generation, std::function<void()> f)
{
    QMetaObject::invokeMethod(
        this,
        [this, generation, f = std::move(f)] {
            if (generation == generation_)
                f();
        },
        Qt::QueuedConnection);
}

void BackgroundQuery::stopAndWait()
{
    {
        std::lock_guard lock(mutex_);
        stopJob();
    }
    if (thread_.joinable())
        thread_.join();
}

void BackgroundQuery::start(const QString& sql, const Params& params, int timeoutSeconds)
{
    stopAndWait();
    auto job = std::make_shared<Job>();
    job->sql = sql;
    job->params = params;
    job->timeout = timeoutSeconds;
    job->generation = ++generation_;
    {
        std::lock_guard lock(mutex_);
        job_ = job;
    }
    running_ = true;
    thread_ = std::thread([this, job] { run(job); });
}

void BackgroundQuery::cancel()
{
    std::lock_guard lock(mutex_);
    if (running_)
        stopJob();
}

void BackgroundQuery::stopJob()
{
    if (!job_)
        return;
    // The flag first: a statement not started yet sees it, and the fetch stops at its next row.
    job_->stop = true;
    // A statement still running is interrupted. Not once its rows come: the flag stops it as
    // soon, and an ODBC driver may release the result in its cancel while the rows are read.
    if (connection_ && !job_->rowsComing)
        connection_->interrupt();
}

void BackgroundQuery::run(std::shared_ptr<Job> job)
{
    Outcome outcome = Outcome::Done;
    QString error;
    try {
        if (!connection_) {
            auto c = open_();
            std::lock_guard lock(mutex_);
            connection_ = std::move(c);
        }
        Sink sink(*this, *job);
        connection_->stream(job->sql, job->params, job->timeout, sink);
        sink.flush();
        if (job->stop)
            outcome = Outcome::Cancelled;
    } catch (const Error& e) {
        outcome = job->stop || e.kind() == Error::Kind::Cancelled ? Outcome::Cancelled : Outcome::Failed;
        error = e.message();
    } catch (const core::Error& e) {
        outcome = job->stop ? Outcome::Cancelled : Outcome::Failed;
        error = e.message();
    } catch (const std::exception& e) {
        outcome = Outcome::Failed;
        error = QString::fromLocal8Bit(e.what());
    }
    post(job->generation, [this, outcome, error] {
        running_ = false;
        handlers_.finished(outcome, error);
    });
}

} // namespace db
