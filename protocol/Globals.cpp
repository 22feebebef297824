#include "protocol/Globals.h"

#include "protocol/Session.h"

// Defined together so that the port is constructed before the window's session (which holds the
// model name) and destroyed after it. The names below are bound at compile time to the
// session's members, so they are usable before any other initialiser runs.
CSerial g_Serial;
namespace {
ModuleSession s_windowSession(g_Serial);
}

std::uint8_t (&g_PacketBuf)[PACKET_BUF_SIZE] = s_windowSession.packetBuf;
std::uint8_t (&g_TemplateBuf)[TEMPLATE_BUF_SIZE] = s_windowSession.templateBuf;
std::string& g_strDeviceName = s_windowSession.strDeviceName;
int& g_nTemplateSize = s_windowSession.nTemplateSize;
int& g_nTemplatePacketLen = s_windowSession.nTemplatePacketLen;
int& g_nMaxTemplateNo = s_windowSession.nMaxTemplateNo;

const std::uint32_t g_BaudRateTable[BAUD_RATE_COUNT] = {9600,   19200,  38400,  57600,
                                                        115200, 230400, 460800, 921600};

ModuleSession& WindowSession()
{
    return s_windowSession;
}

bool IsPlxModel()
{
    return s_windowSession.IsPlx();
}

int BaudRateRow(std::uint32_t rate)
{
    for (int row = 0; row < BAUD_RATE_COUNT; ++row)
        if (g_BaudRateTable[row] == rate)
            return row;
    return -1;
}
