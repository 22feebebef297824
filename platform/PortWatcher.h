// Watches the serial ports the system offers and says when the list has changed (an adapter
// plugged or unplugged), so that the window's port list can follow.
//
// Two ways to notice: udev's "tty" events on a socket notifier, which costs nothing while
// nothing happens, and, where udev does not run (a container, a build without libudev), the
// port list read again every second. Either way the list is read again after an event and
// portsChanged is emitted only when the names differ from the last ones seen. The extra port
// folder of ListSerialPorts, when set, is watched too (file system events).
#pragma once

#include <QObject>
#include <QStringList>
#include <memory>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

class CPortWatcher : public QObject
{
    Q_OBJECT
public:
    enum class Mode
    {
        Automatic, // udev when it runs here, else polling
        Udev,      // udev events only (nothing is noticed where udev does not run)
        Poll,      // the list read again every kPollIntervalMs
    };
    static constexpr int kPollIntervalMs = 1000;

    explicit CPortWatcher(Mode mode = Mode::Automatic, QObject* parent = nullptr);
    ~CPortWatcher() override;

    // The way in use: Udev or Poll (Automatic resolved).
    Mode ActiveMode() const { return m_mode; }

    // While held (a port is open), polling stops; on release the list is read at once. udev
    // events go on being reported: they cost nothing.
    void SetHeld(bool held);

public slots:
    // Reads the list now; emits portsChanged when it differs from the last one seen.
    void Rescan();

signals:
    void portsChanged();

private:
    bool StartUdev();
    void OnUdevEvent();
    void WatchExtraFolder();

    Mode m_mode = Mode::Poll;
    QStringList m_names; // the port names last seen
    QTimer* m_pollTimer = nullptr;
    QTimer* m_settleTimer = nullptr; // gathers a burst of udev events into one rescan
    QSocketNotifier* m_udevNotifier = nullptr;
    QFileSystemWatcher* m_folderWatcher = nullptr;
    struct Udev;
    std::unique_ptr<Udev> m_udev;
};
