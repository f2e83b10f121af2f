#pragma once
// Texts laid out once and drawn at every paint (a ruler's labels, the cursors' flags).
#include <QHash>
#include <QStaticText>
#include <QString>

class StaticTextCache {
public:
    const QStaticText& operator()(const QString& text);

private:
    QHash<QString, QStaticText> texts_;
};
