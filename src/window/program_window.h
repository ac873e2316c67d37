#pragma once
// The main window's life as start-up and the command line drive it.
#include <string>

namespace sorvane {

class ProgramWindow {
public:
    virtual ~ProgramWindow() = default;

    virtual void SetCaption(const std::u16string& caption) = 0;
    virtual void SetDynamicVariablesHint(const std::u16string& hint) = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void PressReplaceButton() = 0;  // as if BitBtn1 were clicked
    virtual void CloseWindow() = 0;         // runs the close handler, then the program ends
};

}  // namespace sorvane
