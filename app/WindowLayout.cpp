#include "app/WindowLayout.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

#include "platform/DialogBase.h"
#include "res/ResourceIds.h"

namespace {

// What a control does with the extra room, each a share of its column or row (Shares).
enum Follow : unsigned
{
    kMoveLeft = 1 << 0,     // x by the left column's share
    kMoveRight = 1 << 1,    // x by both columns' shares (right edge of the window)
    kMoveTop = 1 << 2,      // y by the top row's share
    kGrowLeft = 1 << 3,     // width by the left column's share
    kGrowRight = 1 << 4,    // width by the right column's share
    kGrowTop = 1 << 5,      // height by the top row's share
    kGrowBottom = 1 << 6,   // height by the bottom row's share
};

struct Rule
{
    int nControlId; // 0: the communication group (no control id)
    unsigned follow;
};

// Controls not named here keep their place.
constexpr Rule kRules[] = {
    // Communication: the group spans the window, Connect and Disconnect stay at its right.
    {0, kGrowLeft | kGrowRight},
    {IDC_CONNECT, kMoveRight},
    {IDC_DISCONNECT, kMoveRight},
    // Left column, top row: the command panel; its buttons stay at its bottom.
    {IDC_SEND_COMMAND_GROUP, kGrowLeft | kGrowTop},
    {IDC_LED, kMoveTop},
    {IDC_FP_CANCEL, kMoveTop},
    {IDC_SEND, kMoveTop},
    // Right column, top row: the result box and the progress bar at its bottom.
    {IDC_RESULT_GROUP, kMoveLeft | kGrowRight | kGrowTop},
    {IDC_RESULT, kMoveLeft | kGrowRight | kGrowTop},
    {IDC_PROGRESS, kMoveLeft | kGrowRight | kMoveTop},
    // Left column, bottom row: the command packet.
    {IDC_COMMAND_PACKET_GROUP, kMoveTop | kGrowLeft | kGrowBottom},
    {IDC_CMD_LABEL, kMoveTop},
    {IDC_CMD_DAT_LABEL, kMoveTop},
    {IDC_CMD_CKS_LABEL, kMoveTop},
    {IDC_CMD, kMoveTop},
    {IDC_CMD_DAT, kMoveTop},
    {IDC_CMD_CKS, kMoveTop},
    {IDC_CMD_PACKET, kMoveTop | kGrowLeft | kGrowBottom},
    // Right column, bottom row: the response packet.
    {IDC_RESPONSE_PACKET_GROUP, kMoveLeft | kMoveTop | kGrowRight | kGrowBottom},
    {IDC_RCM_LABEL, kMoveLeft | kMoveTop},
    {IDC_RET_LABEL, kMoveLeft | kMoveTop},
    {IDC_RESP_DAT_LABEL, kMoveLeft | kMoveTop},
    {IDC_RESP_CKS_LABEL, kMoveLeft | kMoveTop},
    {IDC_RCM, kMoveLeft | kMoveTop},
    {IDC_RET, kMoveLeft | kMoveTop},
    {IDC_RESP_DAT, kMoveLeft | kMoveTop},
    {IDC_RESP_CKS, kMoveLeft | kMoveTop},
    {IDC_RESP_PACKET, kMoveLeft | kMoveTop | kGrowRight | kGrowBottom},
};

QWidget* RuleWidget(QWidget* window, int id)
{
    const QString name = id == 0 ? QStringLiteral("groupCommunication") : ControlName(id);
    return window->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

} // namespace

CWindowLayout::CWindowLayout(QWidget* window) : QObject(window), m_window(window), m_default(window->size())
{
    window->setMinimumSize(m_default);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window->installEventFilter(this);
}

CWindowLayout::Shares CWindowLayout::SharesAt(QSize size) const
{
    const int dx = std::max(0, size.width() - m_default.width());
    const int dy = std::max(0, size.height() - m_default.height());
    Shares shares;
    shares.left = dx / 2;
    shares.right = dx - shares.left;
    shares.top = dy / 2;
    shares.bottom = dy - shares.top;
    return shares;
}

bool CWindowLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::Resize) {
        const Shares to = SharesAt(m_window->size());
        Apply(m_applied, to);
        m_applied = to;
    }
    return QObject::eventFilter(watched, event);
}

void CWindowLayout::Apply(const Shares& from, const Shares& to)
{
    // By the change since the last size, so that a caption widened for its text keeps its width.
    const int left = to.left - from.left, right = to.right - from.right;
    const int top = to.top - from.top, bottom = to.bottom - from.bottom;
    for (const Rule& rule : kRules) {
        QWidget* widget = RuleWidget(m_window, rule.nControlId);
        if (!widget)
            continue;
        const unsigned f = rule.follow;
        QRect r = widget->geometry();
        r.translate((f & kMoveLeft ? left : 0) + (f & kMoveRight ? left + right : 0), f & kMoveTop ? top : 0);
        r.setWidth(r.width() + (f & kGrowLeft ? left : 0) + (f & kGrowRight ? right : 0));
        r.setHeight(r.height() + (f & kGrowTop ? top : 0) + (f & kGrowBottom ? bottom : 0));
        widget->setGeometry(r);
    }
}
