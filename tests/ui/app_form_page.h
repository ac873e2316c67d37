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
    explicit AppFormPage(TAppForm& form)
        : LabelFileList(form.LabelFileList),
      ListBox1(form.ListBox1),
      ListBox1Model(form.ListBox1Model),
      ButtonRow(form.ButtonRow),
      Button1(form.Button1),
      Button2(form.Button2),
      SpeedButton1(form.SpeedButton1),
      SpeedButton2(form.SpeedButton2),
      Splitter1(form.Splitter1),
      FindStrip(form.FindStrip),
      LabelFind(form.LabelFind),
      Edit2(form.Edit2),
      CheckBoxCS(form.CheckBoxCS),
      CheckBoxMWW(form.CheckBoxMWW),
      CheckBoxRegex(form.CheckBoxRegex),
      Splitter2(form.Splitter2),
      ReplaceStrip(form.ReplaceStrip),
      LabelReplace(form.LabelReplace),
      Edit3(form.Edit3),
      BottomStrip(form.BottomStrip),
      CheckBoxBU(form.CheckBoxBU),
      CheckBoxDV(form.CheckBoxDV),
      BitBtn1(form.BitBtn1),
      StatusBar1(form.StatusBar1),
      TimerParam(form.TimerParam),
      FileMenu(form.FileMenu),
      AddFiles2(form.AddFiles2),
      AddFilesAdvanced2(form.AddFilesAdvanced2),
      Loadsourcelistfromfile1(form.Loadsourcelistfromfile1),
      Savesourcelisttofile1(form.Savesourcelisttofile1),
      Exit1(form.Exit1),
      HelpMenu(form.HelpMenu),
      Help2(form.Help2),
      UpdateNotifications1(form.UpdateNotifications1),
      UpdateNotificationsBar(form.UpdateNotificationsBar),
      SendFeedback1(form.SendFeedback1),
      About1(form.About1),
      PopupMenuAdd(form.PopupMenuAdd),
      AddFiles1(form.AddFiles1),
      AddFilesAdvanced1(form.AddFilesAdvanced1),
      PopupMenuRemove(form.PopupMenuRemove),
      RemoveS1(form.RemoveS1),
      RemoveA1(form.RemoveA1),
      PopupMenu1(form.PopupMenu1),
      OpenFile1(form.OpenFile1),
      OpenFileLocation1(form.OpenFileLocation1),
      OpenwithNotepad1(form.OpenwithNotepad1),
      Copy1(form.Copy1),
      Paste1(form.Paste1),
      DeleteSelected1(form.DeleteSelected1),
      RemoveAll1(form.RemoveAll1)
    {
    }

    QLabel* LabelFileList;
    FileListBox* ListBox1;
    FileListModel* ListBox1Model;
    QWidget* ButtonRow;
    QPushButton* Button1;
    QPushButton* Button2;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    StripSplitter* Splitter1;
    QWidget* FindStrip;
    QLabel* LabelFind;
    QPlainTextEdit* Edit2;
    QCheckBox* CheckBoxCS;
    QCheckBox* CheckBoxMWW;
    QCheckBox* CheckBoxRegex;
    StripSplitter* Splitter2;
    QWidget* ReplaceStrip;
    QLabel* LabelReplace;
    QPlainTextEdit* Edit3;
    QWidget* BottomStrip;
    QCheckBox* CheckBoxBU;
    QCheckBox* CheckBoxDV;
    GlyphButton* BitBtn1;
    QStatusBar* StatusBar1;
    QTimer* TimerParam;
    QMenu* FileMenu;
    QAction* AddFiles2;
    QAction* AddFilesAdvanced2;
    QAction* Loadsourcelistfromfile1;
    QAction* Savesourcelisttofile1;
    QAction* Exit1;
    QMenu* HelpMenu;
    QAction* Help2;
    QAction* UpdateNotifications1;
    QAction* UpdateNotificationsBar;
    QAction* SendFeedback1;
    QAction* About1;
    QMenu* PopupMenuAdd;
    QAction* AddFiles1;
    QAction* AddFilesAdvanced1;
    QMenu* PopupMenuRemove;
    QAction* RemoveS1;
    QAction* RemoveA1;
    QMenu* PopupMenu1;
    QAction* OpenFile1;
    QAction* OpenFileLocation1;
    QAction* OpenwithNotepad1;
    QAction* Copy1;
    QAction* Paste1;
    QAction* DeleteSelected1;
    QAction* RemoveAll1;
};

}  // namespace sorvane::testing
