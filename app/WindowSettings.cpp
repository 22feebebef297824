/*
 * Keeps the window's settings between runs through QSettings. LoadWindowSettings reads each key
 * and leaves absent or unreadable ones empty; SaveWindowSettings writes the filled fields, removes
 * the keys of empty ones and syncs. LoadSettings fills m_settings. ApplySettings then puts the
 * baud rate, folders and position onto the window, and SaveSettings gathers the folders and
 * position back before writing.
 */
#include "app/WindowSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include "app/KelvaneDlg.h"
#include "platform/UserInterface.h"
#include "protocol/Commands.h"

namespace {

// Load and save use the same keys, so renaming one loses what was saved under the old name.
const QString kPort = QStringLiteral("connection/port");
const QString kBaudRate = QStringLiteral("connection/baudRate");
const QString kTemplateFolder = QStringLiteral("folders/templates");
const QString kImageFolder = QStringLiteral("folders/images");
const QString kPosition = QStringLiteral("window/position");

// Removing rather than storing an empty or zero value means a later load finds no key and leaves
// that field empty.
void SetOrRemove(QSettings& store, const QString& key, const QVariant& value, bool set)
{
    if (set)
        store.setValue(key, value);
    else
        store.remove(key);
}

} // namespace

WindowSettings LoadWindowSettings()
{
    const QSettings store;
    WindowSettings settings;
    settings.port = store.value(kPort).toString();
    bool ok = false;
    // A missing or non-numeric value fails toUInt, so baudRate becomes 0, meaning none.
    const uint rate = store.value(kBaudRate).toUInt(&ok);
    settings.baudRate = ok ? rate : 0;
    settings.templateFolder = store.value(kTemplateFolder).toString();
    settings.imageFolder = store.value(kImageFolder).toString();
    const QVariant position = store.value(kPosition);
    // Only a stored QPoint counts; a value of any other type leaves position empty.
    if (position.typeId() == QMetaType::QPoint)
        settings.position = position.toPoint();
    return settings;
}

void SaveWindowSettings(const WindowSettings& settings)
{
    QSettings store;
    SetOrRemove(store, kPort, settings.port, !settings.port.isEmpty());
    SetOrRemove(store, kBaudRate, settings.baudRate, settings.baudRate != 0);
    SetOrRemove(store, kTemplateFolder, settings.templateFolder, !settings.templateFolder.isEmpty());
    SetOrRemove(store, kImageFolder, settings.imageFolder, !settings.imageFolder.isEmpty());
    SetOrRemove(store, kPosition, settings.position.value_or(QPoint()), settings.position.has_value());
    store.sync();
}

// ---- The dialog's side

void CKelvaneDlg::LoadSettings()
{
    m_settings = LoadWindowSettings();
}

void CKelvaneDlg::ApplySettings()
{
    // Without a rate, or with a row outside the list, the shown rate stays as it is.
    const int nBaudRow = m_settings.baudRate != 0 ? BaudRateRow(m_settings.baudRate) : -1;
    if (nBaudRow >= 0 && nBaudRow < m_pConnection->BaudList().GetCount())
        m_pConnection->ShowBaudRow(nBaudRow);
    // A folder that has gone is kept: the dialogs skip it, and it may come back (a drive).
    SetRememberedFolder(FileFolder::Templates, m_settings.templateFolder);
    SetRememberedFolder(FileFolder::Images, m_settings.imageFolder);
    // Only onto a screen that is there now.
    if (m_settings.position && QGuiApplication::screenAt(*m_settings.position))
        move(*m_settings.position);
}

void CKelvaneDlg::SaveSettings()
{
    m_settings.templateFolder = RememberedFolder(FileFolder::Templates);
    m_settings.imageFolder = RememberedFolder(FileFolder::Images);
    // A hidden window keeps the position it loaded.
    if (isVisible())
        m_settings.position = pos();
    SaveWindowSettings(m_settings);
}
