#include "ui/run_worker.h"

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

RunWorker::RunWorker(RunSink& windowSink, RunSink* observer, RunFinished finished, QObject* parent)
    : QObject(parent),
      windowSink_(windowSink),
      observer_(observer),
      finished_(std::move(finished)),
      relay_([this] { QMetaObject::invokeMethod(&drain_, &CallDrain::Turn, Qt::QueuedConnection); }),
      drain_([this](std::size_t maxCalls) { return relay_.DrainInto(windowSink_, maxCalls); },
             [this] { return relay_.HasPending(); },
             // Once the turn that replayed the last call is over.
             [this] { QMetaObject::invokeMethod(this, &RunWorker::End, Qt::QueuedConnection); })
{
}

RunWorker::~RunWorker()
{
    drain_.Stop();
    relay_.RequestStop();
    relay_.Close();
    if (worker_.joinable())
        worker_.join();
}

void RunWorker::Start(std::vector<std::u16string> paths, RunInputs inputs)
{
    paths_ = std::move(paths);
    inputs_ = std::move(inputs);
    inputs_.stopNow = &relay_.StopFlag();
    QMetaObject::invokeMethod(this, &RunWorker::Begin, Qt::QueuedConnection);
}

void RunWorker::Begin()
{
    worker_ = std::thread([this] {
        try {
            Tee sink(relay_, observer_);
            summary_ = RunOverList(paths_, inputs_, sink);
        } catch (...) {
            // Carried to the window's thread, which reports it.
            failure_ = std::current_exception();
        }
        relay_.Finish();
    });
    drain_.Start();
}

void RunWorker::End()
{
    // The worker's last call was Finish: it is leaving.
    if (worker_.joinable())
        worker_.join();
    finished_(std::move(summary_), failure_);
}

}  // namespace sorvane
