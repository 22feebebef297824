// Thin handles to the dialog's controls, named and used as the dialog code expects.
// Bound to a widget by Attach. Dialog thread only.
#pragma once

#include <QString>

class QWidget;

class CWndRef
{
public:
    void Attach(QWidget* widget) { m_widget = widget; }
    QWidget* Widget() const { return m_widget; }

    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    void SetFocus();
    void SetWindowText(const QString& text); // button caption, edit text or combo edit text
    QString GetWindowText() const;

protected:
    QWidget* m_widget = nullptr;
};

class CButton : public CWndRef
{
};

class CEdit : public CWndRef
{
};

class CComboBox : public CWndRef
{
public:
    int GetCurSel() const; // -1 when no item is selected (also after typing into an edit field)
    void SetCurSel(int index);
    int AddString(const QString& text);
    int GetCount() const;
    QString GetLBText(int index) const;
    void ResetContent();
};
