// A dialog over Qt that the dialog code drives the way its design expects: controls by
// numeric id and a modal run.
//
// Control ids: a widget of the form whose objectName is "ctl<id>" (for example "ctl1040").
// Geometry: the form is laid out for a font whose dialog base units are 6 x 13 pixels (8-point
// MS Sans Serif); before OnInitDialog every control is scaled to the dialog's actual font.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Controls.h"

// The objectName of the form's widget for a control id ("ctl1040" for 1040).
QString ControlName(int id);

class CDialogBase : public QDialog
{
    Q_OBJECT
public:
    explicit CDialogBase(QWidget* parent = nullptr);
    ~CDialogBase() override;

    // Runs OnInitDialog, then the modal loop; returns when the dialog closes.
    int DoModal();
    // Runs OnInitDialog and shows the dialog without a modal loop (tests, embedding).
    bool Create();
    // Closes the dialog as the close box does: OnDestroy runs once, then the window closes.
    void EndDialog(int result);

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    void SetWindowText(const QString& title);
    QString GetWindowText() const;

    // Repaints the whole window at once (background erased).
    void Invalidate();
    // While deferred, Invalidate only schedules the repaint: long loops on the dialog thread
    // (bulk transfers) repaint just what they must, instead of the whole window every pass.
    void SetRepaintDeferred(bool deferred) { m_repaintDeferred = deferred; }
    // OnDestroy has run: nothing is left to update.
    bool IsDestroyed() const { return m_destroyed; }

protected:
    virtual bool OnInitDialog();
    virtual void OnDestroy();
    // Esc and the close box ask this first: false keeps the dialog open (EndDialog does not ask).
    virtual bool CanClose() { return true; }

    // Message map: connect a button's click or a combo box's selection change to a handler.
    template <class T> void OnClicked(int id, void (T::*handler)());
    template <class T> void OnSelChange(int id, void (T::*handler)());

    void closeEvent(QCloseEvent* e) override;
    void reject() override; // Esc and the close box end the dialog through OnDestroy
    void done(int result) override; // every way of ending the dialog runs OnDestroy once

private:
    void ConnectClicked(int id, std::function<void()> handler);
    void ConnectSelChange(int id, std::function<void()> handler);
    void RunDestroyOnce();
    void InitDialogOnce();
    void FitTemplateToFont();

    bool m_initialized = false;
    bool m_repaintDeferred = false;
    bool m_destroyed = false;
};

template <class T> void CDialogBase::OnClicked(int id, void (T::*handler)())
{
    ConnectClicked(id, [this, handler] { (static_cast<T*>(this)->*handler)(); });
}

template <class T> void CDialogBase::OnSelChange(int id, void (T::*handler)())
{
    ConnectSelChange(id, [this, handler] { (static_cast<T*>(this)->*handler)(); });
}
