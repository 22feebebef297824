// Template-size rules shared by the single and the bulk template transfers.
// Dialog thread only, while no worker runs an exchange.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

constexpr int PLX_SLICE_BYTES = 498; // record bytes per data packet of a PLX model (LEN 500)

// True when a template of size bytes (the record is size + 2) can be received or held:
// the record fits the 20480-byte template buffers.
bool IsHoldableTemplateSize(long size);

// True when the template of g_nTemplateSize bytes can go out with the sending data phase of
// code (Write Template, Verify or Identify Downloaded Feature) on the connected model: every
// packet fits g_PacketBuf and no PLX slice reads past g_TemplateBuf.
bool CanSendTemplate(std::uint16_t code);

// The message shown when CanSendTemplate refuses.
QString TemplateSizeRefusedText();
// The message shown when a template file is longer than the template buffer.
QString TemplateFileTooLongText(std::size_t length);

// Template number typed in the parameter box, read the way C atoi reads it.
int TemplateNumberOf(const QString& text);
