#include "ui/ui_text.h"

#include <QFontDatabase>
#include <QMessageBox>

namespace sorvane {

QString WithQtLineBreaks(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size());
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
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
        font.setFamily(family);
    else
        font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, ToQString(kApplicationTitle), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace sorvane
