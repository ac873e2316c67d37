#pragma once
// What the desktop's command line does to its main window.
namespace sorvane {

// Presses "Replace All Files" for the -execute switch, and closes the window
// once that run is over.
class MainWindowControl {
public:
    virtual ~MainWindowControl() = default;

    virtual void PressReplaceButton() = 0;  // as if BitBtn1 were clicked
    virtual void CloseWindow() = 0;         // runs the close handler, then the program ends
};

}  // namespace sorvane
