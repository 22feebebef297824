// CKelvaneDlg: the selected command and the panel layout for it and the input checks. The rows of the command list are the operations catalogue's (ops/Catalog.cpp).
#include "app/KelvaneDlg.h"

#include "app/WindowSession.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ops/Catalog.h"
#include "platform/StringTable.h"
#include "platform/UserInterface.h"
#include "protocol/Report.h"
#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "res/ResourceIds.h"

std::uint16_t CKelvaneDlg::SelectedCommandCode() const
{
    return m_nCmdIndex >= 0 && m_nCmdIndex < COMMAND_LIST_ROWS ? g_CommandList[m_nCmdIndex].wCode
                                                               : 0;
}

void CKelvaneDlg::OnSelChangeCommand()
{
    ResetCommandPanel();
    m_nCmdIndex = m_comboCommand.GetCurSel();
    m_btnSend.EnableWindow(true);
    LayOutCommandPanel(SelectedCommandCode());
    UpdateData(false);
}

void CKelvaneDlg::ResetCommandPanel()
{
    m_pPackets->ClearCommandView();
    ClearResponseView();
    m_strParamLabel.clear();
    m_editParam.SetWindowText(QString());
    m_strParam.clear();
    m_editTemplatePath.EnableWindow(false);
    m_editTemplatePath2.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);
    m_btnFpCancel.EnableWindow(false);
    m_strPathLabel.clear();
    m_strTemplatePath.clear();
    m_strPathLabel2.clear();
    m_strTemplatePath2.clear();
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    m_editParam.ShowWindow(true);
}

void CKelvaneDlg::LayOutCommandPanel(std::uint16_t code)
{
    // The row's inputs as the command table gives them; no row chosen: no input.
    const ops::CatalogRow* row = ops::CatalogRowOfCode(code);
    const ops::PanelInputs inputs = row ? row->panel : ops::PanelInputs::None;
    m_strParamLabel = row && row->nParamLabelId ? LoadQString(row->nParamLabelId) : QString();
    auto firstPath = [this](bool bOpen, bool bEnable) { LayOutFirstPath(bOpen, bEnable); };
    auto inputOn = [this](bool bOn) { m_editParam.EnableWindow(bOn); };
    auto clearText = [this] {
        m_editParam.SetWindowText(QString());
        m_strParam.clear();
    };

    switch (inputs) {
    case ops::PanelInputs::TypedParam:
        inputOn(true);
        break;
    case ops::PanelInputs::SlotAndSaveFile:
        inputOn(true);
        firstPath(false, false);
        break;
    case ops::PanelInputs::OpenFileThenSlot: // the number can be typed once a file is chosen
        inputOn(false);
        firstPath(true, true);
        break;
    case ops::PanelInputs::BaudList:
        m_editParam.ShowWindow(false);
        m_comboBaudParam.ShowWindow(true);
        m_comboBaudParam.SetCurSel(1);
        break;
    case ops::PanelInputs::OperationModeList:
        m_editParam.ShowWindow(false);
        m_comboOperationMode.ShowWindow(true);
        m_comboOperationMode.SetCurSel(0);
        break;
    case ops::PanelInputs::SaveFile:
    case ops::PanelInputs::OpenFile:
    case ops::PanelInputs::TwoOpenFiles:
        clearText();
        inputOn(false);
        firstPath(inputs != ops::PanelInputs::SaveFile, inputs != ops::PanelInputs::SaveFile);
        if (inputs == ops::PanelInputs::TwoOpenFiles)
            LayOutSecondPath();
        break;
    case ops::PanelInputs::SaveFolder: // the input stays as the previous row left it
        firstPath(false, true);
        break;
    case ops::PanelInputs::OpenFolder:
        firstPath(true, true);
        break;
    case ops::PanelInputs::None:
    case ops::PanelInputs::NotListed:
        clearText();
        inputOn(false);
        break;
    }
}

void CKelvaneDlg::LayOutSecondPath()
{
    m_btnFile2.SetWindowText(LoadQString(IDS_FILE_OPEN));
    m_strPathLabel2 = LoadQString(IDS_PATH_OPEN);
    m_editTemplatePath2.EnableWindow(true);
    m_btnFile2.EnableWindow(true);
}

void CKelvaneDlg::LayOutFirstPath(bool bOpen, bool bEnable)
{
    // "Save..." boxes stay disabled until there is something to save; "Open..." boxes can be
    // used at once.
    m_btnFile1.SetWindowText(LoadQString(bOpen ? IDS_FILE_OPEN : IDS_FILE_SAVE));
    m_strPathLabel = LoadQString(bOpen ? IDS_PATH_OPEN : IDS_PATH_SAVE);
    m_editTemplatePath.EnableWindow(bEnable);
    m_btnFile1.EnableWindow(bEnable);
}

bool CKelvaneDlg::CheckParam(ops::ParamKind kind)
{
    std::vector<std::uint8_t> bytes;
    return CheckParam(kind, &bytes);
}

bool CKelvaneDlg::CheckParam(ops::ParamKind kind, std::vector<std::uint8_t>* bytes)
{
    // Latin-1, one byte a character, as the panel has always counted and read the text.
    const std::string text = m_strParam.toLatin1().toStdString();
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
    m_comboCommand.EnableWindow(true);
    UpdateData(false);
}

void CKelvaneDlg::ResetControls()
{
    m_pResult->HideProgress();
    m_pConnection->ResetButtons();
    m_btnFpCancel.EnableWindow(false);
    m_comboCommand.SetCurSel(-1);
    m_comboCommand.EnableWindow(false);
    m_strParamLabel.clear();
    m_editParam.EnableWindow(false);
    m_strPathLabel.clear();
    m_strTemplatePath.clear();
    m_editTemplatePath.EnableWindow(false);
    m_strPathLabel2.clear();
    m_strTemplatePath2.clear();
    m_editTemplatePath2.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);
    m_btnSend.EnableWindow(false);
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    m_pPackets->ClearCommandView();
    ClearResponseView();
    m_pConnection->FocusConnect();
    m_bRamEnrolled = false;
    m_btnLed.EnableWindow(false);
    UpdateData(false);
}
