#pragma once
// The file list's own rules: how a path enters it (Ekle1), how a folder's
// files are added, the "Add Files..." and remove commands, and the colour an
// entry is drawn in. They reach the list only through AppWindow, so the Qt
// window, the headless front end and the tests share one implementation.
#include "engine/app_window.h"

#include <string>

namespace sorvane {

// Appends one path unless the very same UTF-16 text is listed already; black
// when it names an existing file at this moment, red otherwise. The colour is
// never looked at again.
void Ekle1(AppWindow& window, const std::u16string& eklenecek);

// Asks "Include Subdirectories?" for a dropped folder, then adds its files.
void KlasorEkle(AppWindow& window, const std::u16string& klasor);

// Walks the folder first and only then adds what it found, one Ekle1 each, so
// the list changes in one go after the walk. A text that is blank after
// trimming codes 0 to 32 adds nothing.
void KlasordekiDosyalarEkle1(AppWindow& window, const std::u16string& klasor, bool altklasorlerdahil);

// "Add Files...": every chosen file, in the dialog's order.
void AddFiles1Click(AppWindow& window);

// "Remove Selected" (button menu and context menu share it).
void RemoveS1Click(AppWindow& window);
inline void DeleteSelected1Click(AppWindow& window) { RemoveS1Click(window); }

// "Remove All" (button menu and context menu share it).
void RemoveA1Click(AppWindow& window);
inline void RemoveAll1Click(AppWindow& window) { RemoveA1Click(window); }

// ListBox1DrawItem: the row is filled for its state as the toolkit prepares
// it, and the path is drawn in the entry's own colour whether or not the row
// is selected (a selected red entry stays red on the selection colour).
inline EntryColor ListBox1DrawItemColor(const FileListEntry& entry, bool /*selected*/) { return entry.textColor; }
inline constexpr int kListBox1ItemHeight = 13;  // pixels at 96 dots per inch
inline constexpr int kListBox1TextLeft = 2;     // pixels from the row's left edge

}  // namespace sorvane
