/*
 * Turns command and response packets into hex text for the dialog's fields and pushes that text
 * into the widgets. The Fill and Clear methods store strings in m_command and m_response and call
 * the refreshWindow callback; SetResponseFields, SetResponsePacket and SetTemplateNumberAsDat only
 * store, so the caller must refresh afterwards. Refresh writes each stored string into the widget
 * at the same position in the box arrays gathered by the constructor.
 */
#include "app/PacketViews.h"

#include <algorithm>
#include <utility>

#include "app/WindowSession.h"
#include "platform/DialogBase.h"
#include "platform/WidgetText.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"

namespace {

QString Hex4(unsigned value)
{
    // Four upper-case hex digits, zero-padded: 0x1A gives "001A".
    return QString::asprintf("%04X", value);
}

} // namespace

CPacketViews::CPacketViews(CDialogBase& dialog, std::function<void()> refreshWindow)
    : m_dialog(dialog), m_refreshWindow(std::move(refreshWindow))
{
    // Order here must match the field order in Refresh: cmd, dat, cks, packet.
    m_commandBoxes = {dialog.GetDlgItem(IDC_CMD), dialog.GetDlgItem(IDC_CMD_DAT),
                      dialog.GetDlgItem(IDC_CMD_CKS), dialog.GetDlgItem(IDC_CMD_PACKET)};
    // Order here must match Refresh's response fields: rcm, ret, dat, cks, packet.
    m_responseBoxes = {dialog.GetDlgItem(IDC_RCM), dialog.GetDlgItem(IDC_RET),
                       dialog.GetDlgItem(IDC_RESP_DAT), dialog.GetDlgItem(IDC_RESP_CKS),
                       dialog.GetDlgItem(IDC_RESP_PACKET)};
}

QString CPacketViews::HexDump(const std::uint8_t* bytes, int count)
{
    static const char kDigits[] = "0123456789ABCDEF";
    QString text;
    // Four characters a byte plus nine for each break: 25 bytes break before bytes 10 and 20, so
    // 100 + 18 are reserved.
    text.reserve(count * 4 + (count / 10) * 9);
    for (int i = 0; i < count; ++i) {
        // A line of ten bytes, then CRLF and a seven-space indent for the next.
        if (i != 0 && i % 10 == 0)
            text += QLatin1String("\r\n       ");
        text += QLatin1Char(kDigits[bytes[i] >> 4]);
        text += QLatin1Char(kDigits[bytes[i] & 0x0F]);
        text += QLatin1String("  ");
    }
    return text;
}

void CPacketViews::ShowCommandPacket()
{
    ShowCommandPacketOf(WindowSession().packetBuf);
}

void CPacketViews::ShowCommandPacketOf(const std::uint8_t* packet)
{
    FillCommandView(packet);
    m_dialog.Invalidate();
}

void CPacketViews::FillCommandView(const std::uint8_t* packet)
{
    // Clearing first leaves cks and packet empty when the prefix matches neither known kind.
    ClearCommandView();
    // LEN is bounded so that a damaged header cannot make the view read past the buffer.
    const int nLen = std::min<int>(GetWord(packet, OFF_LEN), MAX_DATA_PACKET_LEN);
    m_command.cmd = Hex4(GetWord(packet, OFF_CMD));
    m_command.dat = HexDump(packet + OFF_DAT, nLen);
    const std::uint16_t wPrefix = GetWord(packet, OFF_PREFIX);
    if (wPrefix == PREFIX_CMD) {
        m_command.cks = Hex4(GetWord(packet, OFF_CKS_FIXED));
        // A plain command packet has a fixed size and a checksum at a fixed offset.
        m_command.packet = HexDump(packet, static_cast<int>(CMD_PACKET_SIZE));
    } else if (wPrefix == PREFIX_CMD_DATA) {
        // A data packet's checksum follows its nLen data bytes, so its offset moves with the
        // length.
        m_command.cks = Hex4(GetWord(packet, OFF_DAT + nLen));
        m_command.packet = HexDump(packet, nLen + 8);
    }
    m_refreshWindow();
}

void CPacketViews::SetTemplateNumberAsDat(int n)
{
    // Low 16 bits in lower-case hex: n=300 gives "012c".
    m_command.dat = QString::asprintf("%04x", static_cast<unsigned>(n & 0xFFFF));
}

void CPacketViews::ClearCommandView()
{
    m_command = {};
    m_refreshWindow();
}

void CPacketViews::ClearResponseView()
{
    m_response = {};
    m_refreshWindow();
}

void CPacketViews::SetResponseFields(std::uint16_t rcm, std::uint16_t ret, std::uint16_t dat,
                                     std::uint16_t cks)
{
    m_response.rcm = Hex4(rcm);
    m_response.ret = Hex4(ret);
    m_response.dat = Hex4(dat);
    m_response.cks = Hex4(cks);
}

void CPacketViews::SetResponsePacket(const std::uint8_t* response, int bytes)
{
    m_response.packet = HexDump(response, bytes);
}

void CPacketViews::Refresh()
{
    // Pointers indexed in step with m_commandBoxes, four each.
    const QString* command[] = {&m_command.cmd, &m_command.dat, &m_command.cks, &m_command.packet};
    for (std::size_t i = 0; i < m_commandBoxes.size(); ++i)
        kelvane::SetWidgetText(m_commandBoxes[i], *command[i]);
    const QString* response[] = {&m_response.rcm, &m_response.ret, &m_response.dat,
                                 &m_response.cks, &m_response.packet};
    for (std::size_t i = 0; i < m_responseBoxes.size(); ++i)
        kelvane::SetWidgetText(m_responseBoxes[i], *response[i]);
}
