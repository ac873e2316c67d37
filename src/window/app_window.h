#pragma once
// Every role of the main window together: what the desktop's main window
// implements and what its logic drives. Logic below the application takes
// only the roles it uses. Every call comes from the thread that owns the
// window.
#include "window/file_list_view.h"
#include "window/main_window_control.h"
#include "window/prompts.h"
#include "window/replace_form.h"

namespace sorvane {

class AppWindow : public FileListView,
                  public ReplaceForm,
                  public BusyPointer,
                  public FileDialogs,
                  public ClipboardAccess,
                  public RunView,
                  public Prompts,
                  public MainWindowControl {};

}  // namespace sorvane
