/*
 * Installs the Qt translators that answer string ids: an English one always loaded first, and the
 * chosen language's one on top of it when that is not English. InstallStringTable without a name
 * picks the language through texts::ChooseTableLanguage, using TranslationOfLocale as the matcher,
 * so the choice follows QTranslator's own file matching. LoadQString then reads any id through
 * qtTrId, and the protocol layer's lookups are routed to it.
 */
#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QFileInfo>
#include <QTranslator>

#include <memory>

#include "platform/StringTableLanguage.h"
#include "protocol/Strings.h"

namespace {

// The translators in force: English always (it holds every text), the user's language on top.
std::unique_ptr<QTranslator> g_english;
// Null when the chosen language is English or POSIX or has no file; both pointers stay owned here
// while the application only holds them installed.
std::unique_ptr<QTranslator> g_local;

const QString kTranslationDir = QStringLiteral(":/i18n");

// The shared rules, for the QString names of this file.
QString BareLocaleName(const QString& name)
{
    return QString::fromStdString(texts::BareLocaleName(name.toStdString()));
}

bool IsEnglishOrPosix(const QString& name)
{
    return texts::IsEnglishOrPosix(name.toStdString());
}

// Uninstalled before being reset, so installing again replaces the earlier pair instead of
// stacking more translators.
void RemoveTranslators(QCoreApplication& app)
{
    if (g_local)
        app.removeTranslator(g_local.get());
    if (g_english)
        app.removeTranslator(g_english.get());
    g_local.reset();
    g_english.reset();
}

// Loads the table of one language; false when there is none for it.
bool LoadLocal(const QString& localeName)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(localeName), QStringLiteral("kelvane"), QStringLiteral("_"),
                          kTranslationDir))
        return false;
    // Kept only on success, so g_local stays null when the language has no file.
    g_local = std::move(translator);
    return true;
}

} // namespace

void InstallStringTable(QCoreApplication& app)
{
    const std::string language = texts::ChooseTableLanguage(
        texts::LocaleCandidates(),
        [](const std::string& name) { return TranslationOfLocale(QString::fromStdString(name)).toStdString(); });
    InstallStringTable(app, QString::fromStdString(language));
}

QString TranslationOfLocale(const QString& localeName)
{
    QTranslator translator;
    if (!translator.load(QLocale(localeName), QStringLiteral("kelvane"), QStringLiteral("_"), kTranslationDir))
        return {};
    // ":/i18n/kelvane_zh_CN.qm" -> "zh_CN"
    const QString file = QFileInfo(translator.filePath()).completeBaseName();
    // The first '_' is the one after the "kelvane" prefix, so any later underscores stay in the
    // answer: "kelvane_zh_CN" gives "zh_CN".
    return file.mid(file.indexOf(QLatin1Char('_')) + 1);
}

void InstallStringTable(QCoreApplication& app, const QString& localeName)
{
    RemoveTranslators(app);
    g_english = std::make_unique<QTranslator>();
    // Loaded by file name rather than by locale; if it fails, nothing is installed but g_english
    // is still set, and RemoveTranslators later handles that.
    if (g_english->load(QStringLiteral("kelvane_en"), kTranslationDir))
        app.installTranslator(g_english.get());
    const QString name = BareLocaleName(localeName);
    // Installed after English, so Qt searches it first and falls back to English for any id it
    // lacks.
    if (!IsEnglishOrPosix(name) && LoadLocal(name))
        app.installTranslator(g_local.get());
    // From here on, the protocol layer's texts come from the same translators as the window's.
    SetStringLookup([](int id) { return LoadQString(id).toStdString(); });
}

QString LoadQString(int id)
{
    // Id 101 gives the key "IDS_101", which is the source text the translation files must use.
    const QByteArray key = "IDS_" + QByteArray::number(id);
    const QString text = qtTrId(key.constData());
    // qtTrId answers an unknown id with the id itself.
    return text == QLatin1String(key) ? QString() : text;
}
