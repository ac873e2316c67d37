#pragma once
// A run of the main window carried out on a worker thread. The window's
// thread never holds a file: the engine runs on the worker and pushes into a
// RunRelay, whose calls the window's thread replays into the window's sink in
// batches (as the advanced search takes in its rows), at once when a failed
// entry waits for its box. Meanwhile the window's own events run: it
// repaints, resizes, and hears Escape and the close box.
#include "app/run_relay.h"
#include "engine/run.h"

#include <QEventLoop>
#include <QObject>

#include <string>
#include <vector>

namespace sorvane {

class RunWorker : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatchIntervalMs = 50;  // how often the window takes in what the run did
    static constexpr int kBatchBudgetMs = 20;    // how much of the window's time one turn may take
    static constexpr std::size_t kCallsPerStep = 2000;

    // `observer`, when given, hears every call on the worker's thread once the
    // window has been handed it (tests make a file take as long as they like
    // there).
    RunWorker(RunSink& windowSink, RunSink* observer);
    ~RunWorker() override;

    // Runs the engine over `paths` on the worker and returns its summary once
    // the window has replayed the run's last call; the window's events run
    // meanwhile. An exception the run throws is thrown here.
    RunSummary Carry(const std::vector<std::u16string>& paths, const RunInputs& inputs);

    // The window's thread: the run stops before its next entry.
    void RequestStop() { relay_.RequestStop(); }
    // The window's thread: while held, the run waits before its next entry.
    void Hold(bool held) { relay_.Hold(held); }

private:
    void Drain();

    RunSink& windowSink_;
    RunSink* observer_;
    RunRelay relay_;
    QEventLoop loop_;
    bool carrying_ = false;
    bool draining_ = false;
    bool ended_ = false;
};

}  // namespace sorvane
