// Text of a control as the dialog code sees it, apart from how the toolkit shows it.
//
// The dialog code works with "\r\n" line ends; Qt widgets show "\n". A read-only control keeps
// the text it was given, so reading it back returns exactly what was set.
// Dialog thread only.
#pragma once

#include <QString>

class QWidget;

namespace kelvane {

// The text as shown: "\r\n" and a lone "\r" become "\n".
QString DisplayText(const QString& text);

// Sets the text of a label, group box, button, line edit, plain-text edit or combo box.
void SetWidgetText(QWidget* widget, const QString& text);

// The text of the control: what the user typed for an editable control, otherwise the text
// last set by SetWidgetText (or the widget's own text when none was set).
QString WidgetText(const QWidget* widget);

} // namespace kelvane
