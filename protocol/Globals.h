// Program-wide state shared by the protocol layer, the dialog and the data transfers.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/Session.h"
#include "serial/Serial.h"

constexpr int BAUD_RATE_COUNT = 8;

// The window's session (WindowSession()) under the names the window's code uses.
// Constructed in this order before the application starts: the port, then the session that
// holds the model name.
extern CSerial g_Serial;
extern std::string& g_strDeviceName; // model name of the connected module, "" until identified

// Model parameters: set at identification, g_nTemplateSize rewritten by template transfers.
// Written only while no exchange runs on another thread, or by the thread running it.
extern int& g_nTemplateSize;      // 496 at start
extern int& g_nTemplatePacketLen; // 498 at start
extern int& g_nMaxTemplateNo;     // 3000 at start

// Transfer buffer of the template data phases.
extern std::uint8_t (&g_TemplateBuf)[TEMPLATE_BUF_SIZE];

// Baud rate by row of the baud list (the list offers the first seven).
extern const std::uint32_t g_BaudRateTable[BAUD_RATE_COUNT];

// True when g_strDeviceName is exactly "PLX340T" or "PLX290".
bool IsPlxModel();

// The baud list's row of a rate, or -1.
int BaudRateRow(std::uint32_t rate);
