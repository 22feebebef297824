/*
 * Converts between the "\r\n" line ends the dialog code uses and the "\n" that Qt widgets show,
 * and keeps the exact text last set on a widget in a dynamic property so a read-only control gives
 * it back unchanged. SetWidgetText stores the raw text, compares its shown form with what the
 * widget displays now, and writes to the widget only when the two differ; labels are then widened
 * by FitCaption. WidgetText returns what the user typed for an editable control. For any other
 * control it returns the stored raw text while that text's shown form still matches the widget,
 * and otherwise the widget's own text.
 */
#include "platform/WidgetText.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVariant>

#include <algorithm>

namespace kelvane {

namespace {

// Name of the dynamic property that holds the text exactly as passed to SetWidgetText, carriage
// returns included.
constexpr const char* kRawTextProperty = "kelvaneRawText";

// The text the widget shows now, in its own form.
QString ShownText(const QWidget* widget)
{
    if (auto label = qobject_cast<const QLabel*>(widget))
        return label->text();
    if (auto edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text();
    if (auto edit = qobject_cast<const QPlainTextEdit*>(widget))
        return edit->toPlainText();
    if (auto combo = qobject_cast<const QComboBox*>(widget))
        return combo->currentText();
    if (auto group = qobject_cast<const QGroupBox*>(widget))
        return group->title();
    if (auto button = qobject_cast<const QAbstractButton*>(widget))
        return button->text();
    // Any other widget kind falls back to its window title, the same fallback SetWidgetText writes
    // to, so reading and writing stay paired.
    return widget->windowTitle();
}

// Only these three kinds can hold typed text; a non-editable combo box counts as not editable, so
// WidgetText reads its stored raw text instead.
bool IsUserEditable(const QWidget* widget)
{
    if (auto edit = qobject_cast<const QLineEdit*>(widget))
        return !edit->isReadOnly();
    if (auto edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    if (auto combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return false;
}

// A caption wider than its label (the template was drawn for a narrower font) takes the room it
// needs on the side away from its alignment, as far as the dialog allows.
void FitCaption(QLabel* label)
{
    // Wrapping, framed or top-level labels keep their size.
    if (label->wordWrap() || label->frameShape() != QFrame::NoFrame || label->isWindow())
        return;
    const int needed = label->sizeHint().width();
    QRect geometry = label->geometry();
    if (needed <= geometry.width())
        return;
    const int extra = needed - geometry.width();
    // Example: a label at left 50 and width 100 (right edge 149) that needs 130 gets 30 extra.
    // Right-aligned, its left edge becomes 20, clamped at 0. Otherwise its right edge becomes 179,
    // clamped to the parent's last column.
    if (label->alignment() & Qt::AlignRight)
        geometry.setLeft(std::max(0, geometry.left() - extra));
    else if (QWidget* parent = label->parentWidget())
        geometry.setRight(std::min(parent->width() - 1, geometry.right() + extra));
    label->setGeometry(geometry);
}

} // namespace

QString DisplayText(const QString& text)
{
    // Text without a carriage return is returned as is, with no copy.
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString shown = text;
    // Pairs are replaced first so that "\r\n" becomes one "\n" and not two; "a\r\nb\rc" becomes
    // "a\nb\nc".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

void SetWidgetText(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    const QString shown = DisplayText(text);
    // The raw text is stored even when the widget is left untouched, so the next WidgetText
    // returns this call's text.
    widget->setProperty(kRawTextProperty, text);
    // Setting an unchanged text is skipped so that a cursor or scroll position survives.
    if (ShownText(widget) == shown) {
        if (auto label = qobject_cast<QLabel*>(widget))
            FitCaption(label);
        return;
    }
    if (auto label = qobject_cast<QLabel*>(widget)) {
        label->setText(shown);
        FitCaption(label);
    }
    else if (auto edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(shown);
    else if (auto edit = qobject_cast<QPlainTextEdit*>(widget))
        edit->setPlainText(shown);
    else if (auto combo = qobject_cast<QComboBox*>(widget)) {
        // findText returns -1 when no item matches, and setting index -1 clears the selection.
        if (combo->isEditable())
            combo->setEditText(shown);
        else
            combo->setCurrentIndex(combo->findText(shown));
    } else if (auto group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(shown);
    else if (auto button = qobject_cast<QAbstractButton*>(widget))
        button->setText(shown);
    else
        widget->setWindowTitle(shown);
}

QString WidgetText(const QWidget* widget)
{
    if (!widget)
        return QString();
    const QString shown = ShownText(widget);
    if (IsUserEditable(widget))
        return shown;
    const QVariant raw = widget->property(kRawTextProperty);
    // If the widget's text was changed other than through SetWidgetText, the stale raw text no
    // longer matches and the widget's own text wins.
    if (raw.isValid() && DisplayText(raw.toString()) == shown)
        return raw.toString();
    return shown;
}

} // namespace kelvane
