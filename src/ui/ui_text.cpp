/*
 * Conversions and small helpers shared by the windows. They turn text from the engine into Qt
 * strings with Qt line breaks and paths into native file names and back. They also build fonts
 * with a pixel size, format counts with thousands commas, and pick a text colour that stays
 * readable on a background. Colour contrast follows the WCAG relative luminance formula.
 */
#include "ui/ui_text.h"

#include "text/text.h"

#include <QFile>
#include <QFontDatabase>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <string>

namespace sorvane {

QString WithQtLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
    // A CR LF pair and a lone CR both become one LF: "a\r\nb\rc" becomes "a\nb\nc".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out.push_back(u'\n');
        } else {
            out.push_back(text[i]);
        }
    }
    return ToQString(out);
}

QFont PixelFont(const QString& family, int pixelSize, bool bold)
{
    // The family is used only when installed, in any letter case. Otherwise the system font stays,
    // hinted as sans-serif.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    else
        font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QString GroupedCount(std::uint64_t count)
{
    const std::string digits = std::to_string(count);
    QString text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it. For 1234567
        // that is before i=1 (6 left) and i=4 (3 left), giving 1,234,567.
        if (i != 0 && (digits.size() - i) % 3 == 0)
            text += QLatin1Char(',');
        text += QLatin1Char(digits[i]);
    }
    return text;
}

namespace {

double Linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

constexpr double kReadableContrast = 4.5;

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The 0.05 keeps the ratio finite for black. It runs from 1 for equal colours to 21 for black
    // on white.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background)
{
    if (ContrastRatio(wanted, background) >= kReadableContrast)
        return wanted;
    const QColor hsl = wanted.toHsl();
    // Away from the background's luminance first: darker on a light
    // background, lighter on a dark one; the other way only if that fails.
    const bool lightBackground = Luminance(background) > 0.18;
    QColor best = wanted;
    double bestRatio = ContrastRatio(wanted, background);
    for (int pass = 0; pass < 2; ++pass) {
        // On the first pass a light background steps lightness down and a dark one up; the second
        // pass goes the other way.
        const int step = (lightBackground == (pass == 0)) ? -1 : 1;
        // Each lightness from the wanted one to 0 or 255 is tried at the same hue and saturation.
        // The first shade reaching 4.5:1 wins, and otherwise the best ratio seen is kept.
        for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255; lightness += step) {
            const QColor shade = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness);
            const double ratio = ContrastRatio(shade, background);
            if (ratio >= kReadableContrast)
                return shade;
            if (ratio > bestRatio) {
                best = shade;
                bestRatio = ratio;
            }
        }
    }
    // May be `wanted` itself, when no shade beats its ratio.
    return best;
}

QIcon NamedIcon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
}

std::u16string PathFromQt(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    return FromNativePath(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QString PathToQt(const std::u16string& path)
{
    const std::string bytes = ToNativePath(path);
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

QIcon ProgramIcon()
{
    return QIcon(QStringLiteral(":/icons/sorvane.svg"));
}

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ToQString(kApplicationTitle), text, QMessageBox::Ok, parent);
    // Plain text, so that a path or message with angle brackets is not taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace sorvane
