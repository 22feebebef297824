#include "platform/PortWatcher.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/PortList.h"

namespace {

// udev sends several events for one adapter (the USB device, its interface, the tty); one
// rescan after they have settled is enough.
constexpr int kSettleMs = 100;

QStringList PortNames()
{
    QStringList names;
    for (const SerialPortEntry& port : ListSerialPorts())
        names << port.name;
    return names;
}

} // namespace

#if KELVANE_HAVE_LIBUDEV

#include <libudev.h>

struct CPortWatcher::Udev
{
    udev* context = nullptr;
    udev_monitor* monitor = nullptr;
    ~Udev()
    {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

// The monitor hears udev's events, sent once udev has made the device node; where udev does not
// run (no control socket) it would never hear anything, so polling is used instead.
bool CPortWatcher::StartUdev()
{
    auto state = std::make_unique<Udev>();
    state->context = udev_new();
    if (!state->context)
        return false;
    udev_queue* queue = udev_queue_new(state->context);
    const bool active = queue && udev_queue_get_udev_is_active(queue);
    if (queue)
        udev_queue_unref(queue);
    if (!active && m_mode != Mode::Udev)
        return false;
    state->monitor = udev_monitor_new_from_netlink(state->context, "udev");
    if (!state->monitor
        || udev_monitor_filter_add_match_subsystem_devtype(state->monitor, "tty", nullptr) < 0
        || udev_monitor_enable_receiving(state->monitor) < 0)
        return false;
    const int fd = udev_monitor_get_fd(state->monitor);
    if (fd < 0)
        return false;
    m_udev = std::move(state);
    m_udevNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_udevNotifier, &QSocketNotifier::activated, this, &CPortWatcher::OnUdevEvent);
    return true;
}

void CPortWatcher::OnUdevEvent()
{
    // Take every queued event: the notifier is level-triggered.
    while (udev_device* device = udev_monitor_receive_device(m_udev->monitor))
        udev_device_unref(device);
    m_settleTimer->start();
}

#else

struct CPortWatcher::Udev
{
};

bool CPortWatcher::StartUdev()
{
    return false;
}

void CPortWatcher::OnUdevEvent() {}

#endif

CPortWatcher::CPortWatcher(Mode mode, QObject* parent) : QObject(parent), m_mode(mode)
{
    m_names = PortNames();
    m_settleTimer = new QTimer(this);
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(kSettleMs);
    connect(m_settleTimer, &QTimer::timeout, this, &CPortWatcher::Rescan);

    if (mode != Mode::Poll && StartUdev()) {
        m_mode = Mode::Udev;
    } else if (mode == Mode::Udev) {
        m_mode = Mode::Udev; // asked for udev only: nothing to notice with
    } else {
        m_mode = Mode::Poll;
        m_pollTimer = new QTimer(this);
        m_pollTimer->setInterval(kPollIntervalMs);
        connect(m_pollTimer, &QTimer::timeout, this, &CPortWatcher::Rescan);
        m_pollTimer->start();
    }
    WatchExtraFolder();
}

CPortWatcher::~CPortWatcher()
{
    delete m_udevNotifier; // before the monitor closes its socket
}

void CPortWatcher::WatchExtraFolder()
{
    const QString folder = ExtraPortFolder();
    if (folder.isEmpty())
        return;
    m_folderWatcher = new QFileSystemWatcher(this);
    m_folderWatcher->addPath(folder);
    connect(m_folderWatcher, &QFileSystemWatcher::directoryChanged, this, &CPortWatcher::Rescan);
}

void CPortWatcher::SetHeld(bool held)
{
    if (!m_pollTimer || held == !m_pollTimer->isActive())
        return;
    if (held) {
        m_pollTimer->stop();
    } else {
        m_pollTimer->start();
        Rescan();
    }
}

void CPortWatcher::Rescan()
{
    QStringList names = PortNames();
    if (names == m_names)
        return;
    m_names = std::move(names);
    emit portsChanged();
}
