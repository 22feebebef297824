// The window's texts around the template-size rule of the operations layer (ops/TemplateSize.h:
// which template sizes and records can be held or sent), and the template number as the
// parameter box holds it. Dialog thread only.
#pragma once

#include <QString>
#include <cstddef>

// The message shown when a template cannot go out with a sending data phase
// (ops::CanSendTemplate refuses it): names its record size. Of the size in force
// (the window session's nTemplateSize), or of templateSize bytes (a file that would set it).
QString TemplateSizeRefusedText();
QString TemplateSizeRefusedText(long templateSize);
// The message shown when a template file is longer than the template buffer.
QString TemplateFileTooLongText(std::size_t length);
// The message shown when a template file is shorter than the shortest record that may go out
// (ops::PlanRecord's shortest); an empty file has a text of its own.
QString TemplateFileTooShortText(std::size_t length, std::size_t shortest);

// Template number typed in the parameter box, read the way C atoi reads it.
int TemplateNumberOf(const QString& text);
