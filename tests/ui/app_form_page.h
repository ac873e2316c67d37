#pragma once
// The main window's controls, as a window test reaches them: the window keeps
// them to itself, and the page hands them to a test by the names the rest of
// the program knows them by.
#include "ui/app_form.h"
#include "ui/file_list_box.h"
#include "ui/form_widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace sorvane::testing {

class AppFormPage {
public:
    static AppFormControls& Of(TAppForm& form) { return form; }
};

}  // namespace sorvane::testing
