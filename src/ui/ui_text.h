#pragma once
// Small conversions and look-ups at the edge between the logic's UTF-16
// texts and Qt, shared by every window of the program.
#include <QFont>
#include <QString>

#include <string>

class QWidget;

namespace sorvane {

// The application title: the caption of plain message boxes and error reports.
inline constexpr char16_t kApplicationTitle[] = u"" SORVANE_PRODUCT_NAME;

inline QString ToQString(const std::u16string& text) { return QString::fromStdU16String(text); }
inline std::u16string FromQString(const QString& text) { return text.toStdU16String(); }

// A text whose line breaks may be CR LF, a lone CR or a lone LF, with every
// break made "\n": how Qt's labels, tooltips and text boxes want them.
QString WithQtLineBreaks(const std::u16string& text);

// `family` at a pixel size when that family is installed, otherwise the
// desktop's sans-serif at the same size: the layout is measured in pixels,
// so the size matters more than the face.
QFont PixelFont(const QString& family, int pixelSize, bool bold = false);

// Shows an error the way a failure that nothing else catches is reported:
// a modal box with the error icon, captioned with the application title.
void ShowErrorReport(QWidget* parent, const QString& text);

}  // namespace sorvane
