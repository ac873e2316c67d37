#pragma once
// Small conversions and look-ups at the edge between the logic's UTF-16
// texts and Qt, shared by every window of the program.
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

#include <cstdint>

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

// A count with its thousands grouped by commas, as in the English texts
// around it: 20000 -> "20,000".
QString GroupedCount(std::uint64_t count);

// The contrast ratio of two colours as accessibility guidelines define it,
// from 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` made lighter or darker, keeping its hue, until it reaches a
// contrast of at least 4.5 against `background` (the nearest such shade);
// `wanted` itself when it already does. Where no shade of the hue gets
// there, the one with the most contrast.
QColor ReadableOn(const QColor& wanted, const QColor& background);

// The program's own icon, for every window.
QIcon ProgramIcon();
// One of our own pictures, ":/icons/<name>.svg".
QIcon NamedIcon(const char* name);

// A path Qt handed over (a file dialog's choice), as the file system's bytes,
// and back: a QString alone would lose a name that is not UTF-8.
std::u16string PathFromQt(const QString& path);
QString PathToQt(const std::u16string& path);

// Shows an error the way a failure that nothing else catches is reported:
// a modal box with the error icon, captioned with the application title.
void ShowErrorReport(QWidget* parent, const QString& text);

}  // namespace sorvane
