#pragma once
// The main window's life as the program drives it.
#include "window/prompts.h"

#include <string>

namespace sorvane {

// What start-up shows: the caption, the dynamic-variables hint, and a box for
// what it has to tell (files a cut-short run left half written).
class ProgramWindow : public Prompts {
public:
    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual void SetDynamicVariablesHint(const std::u16string& hint) = 0;
};

// What the desktop's command line does to its main window: lets it show what
// was loaded, presses "Replace All Files" for the -execute switch, and closes
// the window once that run is over.
class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;

    virtual void ProcessPendingEvents() = 0;
    virtual void PressReplaceButton() = 0;  // as if BitBtn1 were clicked
    virtual void CloseWindow() = 0;         // runs the close handler, then the program ends
};

}  // namespace sorvane
