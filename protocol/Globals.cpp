#include "protocol/Globals.h"

// Defined together so that the port is constructed before the model name and destroyed after it.
CSerial g_Serial;
std::string g_strDeviceName;

int g_nTemplateSize = 496;
int g_nTemplatePacketLen = 498;
int g_nMaxTemplateNo = 3000;

std::uint8_t g_TemplateBuf[TEMPLATE_BUF_SIZE];

const std::uint32_t g_BaudRateTable[BAUD_RATE_COUNT] = {9600,   19200,  38400,  57600,
                                                        115200, 230400, 460800, 921600};

bool IsPlxModel()
{
    return g_strDeviceName == "PLX340T" || g_strDeviceName == "PLX290";
}
