// Lets GoogleTest print Qt strings readably in failure messages (UTF-8, control characters
// escaped) instead of as arrays of 2-byte objects. Included by the other support headers.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\r': *os << "\\r"; break;
        case '\n': *os << "\\n"; break;
        case '\t': *os << "\\t"; break;
        case '"': *os << "\\\""; break;
        default: *os << QString(c).toStdString(); break;
        }
    }
    *os << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            *os << ", ";
        PrintTo(list[i], os);
    }
    *os << '}';
}
