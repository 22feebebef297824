// The string table: texts by id (101 to 287 and the project's 9xx, named in res/ResourceIds.h),
// English or Simplified Chinese by locale.
#pragma once

#include <QString>
#include <QByteArray>

class QCoreApplication;

// Loads the translation that matches the user's locale (LANGUAGE, LC_ALL, LANG), English
// otherwise, and routes the protocol layer's string lookup to this table.
void InstallStringTable(QCoreApplication& app);
// The table QTranslator loads for a locale name ("zh_CN" for "zh" or "zh_CN"), "" when none fits:
// the window's half of the language choice (StringTableLanguage.h has the command line's).
QString TranslationOfLocale(const QString& localeName);
// Same with an explicit locale name such as "zh_CN" or "en" (tests).
void InstallStringTable(QCoreApplication& app, const QString& localeName);

// The text of a string id.
QString LoadQString(int id);

// printf-style formatting of a string id's text, as its callers expect ("%d", "%s" with UTF-8).
template <class... Args> QString FormatString(int id, Args... args)
{
    const QByteArray format = LoadQString(id).toUtf8();
    return QString::asprintf(format.constData(), args...);
}
