#include "platform/StringTable.h"

#include <QCoreApplication>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

#include "protocol/Strings.h"

namespace {

// The translators in force: English always (it holds every text), the user's language on top.
std::unique_ptr<QTranslator> g_english;
std::unique_ptr<QTranslator> g_local;

const QString kTranslationDir = QStringLiteral(":/i18n");

// "zh_CN.UTF-8" or "zh_CN@latin" -> "zh_CN".
QString BareLocaleName(QString name)
{
    const int cut = name.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    if (cut >= 0)
        name.truncate(cut);
    return name.trimmed();
}

bool IsEnglishOrPosix(const QString& name)
{
    return name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
           || name.startsWith(QLatin1String("en"));
}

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
    g_local = std::move(translator);
    return true;
}

} // namespace

void InstallStringTable(QCoreApplication& app)
{
    // The locale variables in the order the C library gives them for messages; LANGUAGE may
    // list several languages ("zh_CN:en"), tried in turn.
    QStringList candidates;
    const QString language = qEnvironmentVariable("LANGUAGE");
    for (const QString& entry : language.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        candidates << entry;
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            candidates << value;
            break;
        }
    }
    for (const QString& candidate : candidates) {
        const QString name = BareLocaleName(candidate);
        if (IsEnglishOrPosix(name)) {
            InstallStringTable(app, QStringLiteral("en"));
            return;
        }
        InstallStringTable(app, name);
        if (g_local)
            return;
    }
    InstallStringTable(app, QStringLiteral("en"));
}

void InstallStringTable(QCoreApplication& app, const QString& localeName)
{
    RemoveTranslators(app);
    g_english = std::make_unique<QTranslator>();
    if (g_english->load(QStringLiteral("kelvane_en"), kTranslationDir))
        app.installTranslator(g_english.get());
    const QString name = BareLocaleName(localeName);
    if (!IsEnglishOrPosix(name) && LoadLocal(name))
        app.installTranslator(g_local.get());
    SetStringLookup([](int id) { return LoadQString(id).toStdString(); });
}

QString LoadQString(int id)
{
    const QByteArray key = "IDS_" + QByteArray::number(id);
    const QString text = qtTrId(key.constData());
    // qtTrId answers an unknown id with the id itself.
    return text == QLatin1String(key) ? QString() : text;
}
