// CKelvaneDlg: the controls of every view as a chosen row, a refused input, the end of a command
// and a reset leave them, and the check of the parameter the panel holds.
#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"

#include <string>
#include <vector>

#include "ops/Catalog.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"

void CKelvaneDlg::OnSelChangeCommand()
{
    m_pPackets->ClearCommandView();
    ClearResponseView();
    m_pPanel->Reset();
    m_btnFpCancel.EnableWindow(false);
    m_pPanel->TakeSelection();
    m_btnSend.EnableWindow(true);
    m_pPanel->LayOut(m_pPanel->SelectedCode());
    RefreshWindow();
}

bool CKelvaneDlg::CheckParam(ops::ParamKind kind)
{
    std::vector<std::uint8_t> bytes;
    return CheckParam(kind, &bytes);
}

bool CKelvaneDlg::CheckParam(ops::ParamKind kind, std::vector<std::uint8_t>* bytes)
{
    // Latin-1, one byte a character, as the panel has always counted and read the text.
    const std::string text = m_pPanel->Param().toLatin1().toStdString();
    const auto warning = ops::CheckParam(WindowSession(), kind, text, bytes);
    if (!warning)
        return true;
    AfxMessageBox(FormatString(warning->nStringId, warning->nArg), MB_ICONWARNING);
    return false;
}

void CKelvaneDlg::ClearResponseView()
{
    m_pResult->Clear();
    m_pPackets->ClearResponseView();
}

void CKelvaneDlg::RestoreCommandPanel()
{
    m_btnSend.EnableWindow(true);
    m_btnFpCancel.EnableWindow(false);
    m_btnSend.SetFocus();
    m_pPanel->EnableCommandList(true);
    RefreshWindow();
}

void CKelvaneDlg::ResetControls()
{
    m_pResult->HideProgress();
    m_pConnection->ResetButtons();
    m_btnFpCancel.EnableWindow(false);
    m_pPanel->Clear();
    m_btnSend.EnableWindow(false);
    m_pPackets->ClearCommandView();
    ClearResponseView();
    m_pConnection->FocusConnect();
    m_bRamEnrolled = false;
    m_btnLed.EnableWindow(false);
    RefreshWindow();
}
