#include "ui/run_worker.h"

#include <QElapsedTimer>
#include <QTimer>

#include <exception>
#include <thread>

namespace sorvane {
namespace {

// The worker's sink: the relay to the window, then the observer, which so
// holds a file in hand that the window already shows.
class Tee : public RunSink {
public:
    Tee(RunSink& relay, RunSink* observer) : relay_(relay), observer_(observer) {}

    void RunStarted(std::size_t total) override
    {
        relay_.RunStarted(total);
        if (observer_)
            observer_->RunStarted(total);
    }
    void EntryStarted(std::size_t index, std::u16string_view path) override
    {
        relay_.EntryStarted(index, path);
        if (observer_)
            observer_->EntryStarted(index, path);
    }
    bool EntryDone(const EntryOutcome& outcome) override
    {
        const bool window = relay_.EntryDone(outcome);
        return (!observer_ || observer_->EntryDone(outcome)) && window;
    }

private:
    RunSink& relay_;
    RunSink* observer_;
};

}  // namespace

RunWorker::RunWorker(RunSink& windowSink, RunSink* observer)
    : windowSink_(windowSink),
      observer_(observer),
      relay_([this] { QMetaObject::invokeMethod(this, &RunWorker::Drain, Qt::QueuedConnection); })
{
}

RunWorker::~RunWorker()
{
    relay_.Close();
}

RunSummary RunWorker::Carry(const std::vector<std::u16string>& paths, const RunInputs& inputs)
{
    RunSummary summary;
    std::exception_ptr failure;
    std::thread worker;
    QTimer batches;
    batches.setInterval(kBatchIntervalMs);
    connect(&batches, &QTimer::timeout, this, &RunWorker::Drain);
    // Started from the event loop, after what was already waiting there: input
    // given before the run (Escape, the close box) is heard before its first
    // file, and so stops it after that file, as between any two files.
    carrying_ = true;
    QMetaObject::invokeMethod(
        this,
        [&] {
            if (!carrying_)
                return;  // Carry has returned: the run never started
            worker = std::thread([&] {
                try {
                    Tee sink(relay_, observer_);
                    summary = RunOverList(paths, inputs, sink);
                } catch (...) {
                    // Carried to the window's thread, which reports it.
                    failure = std::current_exception();
                }
                relay_.Finish();
            });
            batches.start();
        },
        Qt::QueuedConnection);
    loop_.exec();
    carrying_ = false;
    if (!ended_) {
        // The loop was ended from outside (the program is quitting): the run
        // stops after the file in hand and waits for nobody.
        relay_.RequestStop();
        relay_.Close();
    }
    if (worker.joinable())
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return summary;
}

void RunWorker::Drain()
{
    // A failed entry's box runs its own event loop, where the batch timer
    // still ticks: the calls after it wait for the box.
    if (draining_ || ended_)
        return;
    draining_ = true;
    QElapsedTimer budget;
    budget.start();
    for (;;) {
        if (relay_.DrainInto(windowSink_, kCallsPerStep)) {
            ended_ = true;
            loop_.quit();
            break;
        }
        if (!relay_.HasPending() || budget.elapsed() >= kBatchBudgetMs)
            break;
    }
    draining_ = false;
}

}  // namespace sorvane
