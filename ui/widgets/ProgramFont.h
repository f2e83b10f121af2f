#pragma once
// The program's font: a sans face that carries the Chinese captions, at the size the layouts
// were made for.
#include <QFont>
#include <QStringList>

inline QFont ProgramFont()
{
    QFont font(QStringList{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
                           QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    return font;
}
