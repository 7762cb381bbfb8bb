#pragma once
// Names that other programs and devices give (an sACN source, an OLA universe), fit for a console
// line or a tab-separated column: control characters (tabs, line breaks, escapes) left out and
// blanks around the name dropped.

#include <QString>

inline QString plain_name(const QString& text)
{
    QString name;
    for (const QChar c : text)
        if (c.category() != QChar::Other_Control)
            name += c;
    return name.trimmed();
}
