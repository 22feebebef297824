#include "platform/Controls.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QWidget>

#include "platform/WidgetText.h"

void CWndRef::EnableWindow(bool enable)
{
    if (m_widget)
        m_widget->setEnabled(enable);
}

bool CWndRef::IsWindowEnabled() const
{
    return m_widget && m_widget->isEnabled();
}

void CWndRef::ShowWindow(bool show)
{
    if (m_widget)
        m_widget->setVisible(show);
}

bool CWndRef::IsWindowVisible() const
{
    // Visible as far as the control itself and its parents inside the dialog are concerned,
    // so the answer does not depend on whether the dialog is on the screen yet.
    return m_widget && m_widget->isVisibleTo(m_widget->window());
}

void CWndRef::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

void CWndRef::SetWindowText(const QString& text)
{
    kelvane::SetWidgetText(m_widget, text);
}

QString CWndRef::GetWindowText() const
{
    return kelvane::WidgetText(m_widget);
}

namespace {

QComboBox* AsCombo(QWidget* widget)
{
    return qobject_cast<QComboBox*>(widget);
}

} // namespace

int CComboBox::GetCurSel() const
{
    QComboBox* combo = AsCombo(m_widget);
    if (!combo)
        return -1;
    const int index = combo->currentIndex();
    if (index < 0 || !combo->isEditable())
        return index;
    // In a combo box with an edit field, typed text that is not the item's own text means
    // that no item is selected.
    return combo->currentText() == combo->itemText(index) ? index : -1;
}

void CComboBox::SetCurSel(int index)
{
    if (QComboBox* combo = AsCombo(m_widget)) {
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
        if (index < 0 && combo->isEditable())
            combo->setEditText(QString());
    }
}

int CComboBox::AddString(const QString& text)
{
    QComboBox* combo = AsCombo(m_widget);
    if (!combo)
        return -1;
    combo->addItem(text);
    // The open list is as wide as its longest entry, even where the closed box is narrower.
    QAbstractItemView* view = combo->view();
    const int needed = view->sizeHintForColumn(0) + 2 * view->frameWidth()
                       + combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (needed > view->minimumWidth())
        view->setMinimumWidth(needed);
    return combo->count() - 1;
}

int CComboBox::GetCount() const
{
    QComboBox* combo = AsCombo(m_widget);
    return combo ? combo->count() : 0;
}

QString CComboBox::GetLBText(int index) const
{
    QComboBox* combo = AsCombo(m_widget);
    return combo ? combo->itemText(index) : QString();
}

void CComboBox::ResetContent()
{
    if (QComboBox* combo = AsCombo(m_widget)) {
        combo->clear();
        combo->view()->setMinimumWidth(0);
    }
}
