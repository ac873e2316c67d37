#pragma once
// A run of the main window carried out on a worker thread. The window's
// thread never holds a file: the engine runs on the worker and pushes into a
// RunRelay, whose calls the window's thread replays into the window's sink in
// batches (CallDrain, as the advanced search takes in its rows), at once when
// a failed entry waits for its box. The window's event loop goes on as ever
// meanwhile: it repaints, resizes, and hears Escape and the close box.
#include "app/run_relay.h"
#include "app/window_run.h"
#include "engine/run.h"
#include "ui/call_drain.h"

#include <QObject>

#include <exception>
#include <string>
#include <thread>
#include <vector>

namespace sorvane {

class RunWorker : public QObject {
    Q_OBJECT
public:
    // `observer`, when given, hears every call on the worker's thread once the
    // window has been handed it (tests make a file take as long as they like
    // there). `finished` is called on the window's thread once the window has
    // replayed the run's last call; it may delete this worker (deleteLater).
    RunWorker(RunSink& windowSink, RunSink* observer, RunFinished finished, QObject* parent = nullptr);
    // A run still going stops, giving up the file in hand, and waits for
    // nobody; `finished` is not called.
    ~RunWorker() override;

    // Starts the run from the event loop, after what was already waiting
    // there: input given before the run (Escape, the close box) is heard
    // before its first file, which it then gives up.
    void Start(std::vector<std::u16string> paths, RunInputs inputs);

    // The window's thread: the run stops at once, giving up the file in hand
    // unless it is already being put in place.
    void RequestStop() { relay_.RequestStop(); }
    // The window's thread: while held, the run waits before its next entry.
    void Hold(bool held) { relay_.Hold(held); }

private:
    void Begin();
    void End();

    RunSink& windowSink_;
    RunSink* observer_;
    RunFinished finished_;
    RunRelay relay_;
    CallDrain drain_;
    std::vector<std::u16string> paths_;
    RunInputs inputs_;
    // Written by the worker before its last call, read once it has been replayed.
    RunSummary summary_;
    std::exception_ptr failure_;
    std::thread worker_;
};

}  // namespace sorvane
