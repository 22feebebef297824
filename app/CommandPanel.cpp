// The rows of the command list are the operations catalogue's (ops/Catalog.cpp), and so is each
// row's layout.
#include "app/CommandPanel.h"

#include "ops/Catalog.h"
#include "platform/DialogBase.h"
#include "platform/StringTable.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

// Binds each member to its dialog control by resource id. It then fills the baud list with the
// first MODULE_BAUD_RATE_COUNT entries of g_BaudRateTable, so a list row equals a table row.
CCommandPanel::CCommandPanel(CDialogBase& dialog) : m_dialog(dialog)
{
    m_comboCommand.Attach(dialog.GetDlgItem(IDC_COMMAND));
    m_comboBaudParam.Attach(dialog.GetDlgItem(IDC_BAUD_PARAM));
    m_comboOperationMode.Attach(dialog.GetDlgItem(IDC_OPERATION_MODE));
    m_editParam.Attach(dialog.GetDlgItem(IDC_PARAM));
    m_editTemplatePath.Attach(dialog.GetDlgItem(IDC_TEMPLATE_PATH));
    m_editTemplatePath2.Attach(dialog.GetDlgItem(IDC_TEMPLATE_PATH2));
    m_btnFile1.Attach(dialog.GetDlgItem(IDC_FILE1));
    m_btnFile2.Attach(dialog.GetDlgItem(IDC_FILE2));
    for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) // Set BaudRate sends the row + 1
        m_comboBaudParam.AddString(QString::number(g_BaudRateTable[row]));
}

void CCommandPanel::FillCommandList()
{
    // There is one list row per catalogue row, in catalogue order, so a list index is also an
    // index into ops::g_Catalog; SelectedCode depends on this.
    for (const ops::CatalogRow& row : ops::g_Catalog)
        m_comboCommand.AddString(LoadQString(row.nStringId));
}

std::uint16_t CCommandPanel::SelectedCode() const
{
    // m_nCmdIndex comes from GetCurSel through TakeSelection and is -1 when no row is selected;
    // the range check then gives 0 instead of reading outside the catalogue.
    return m_nCmdIndex >= 0 && m_nCmdIndex < ops::CATALOG_ROWS ? ops::g_Catalog[m_nCmdIndex].wCode
                                                               : 0;
}

// The stored labels and paths reach the screen only at the next Refresh, while ClearParamBox
// empties the edit at once.
void CCommandPanel::Reset()
{
    m_strParamLabel.clear();
    ClearParamBox();
    m_editTemplatePath.EnableWindow(false);
    m_editTemplatePath2.EnableWindow(false);
    m_btnFile1.EnableWindow(false);
    m_btnFile2.EnableWindow(false);
    m_strPathLabel.clear();
    m_strTemplatePath.clear();
    m_strPathLabel2.clear();
    m_strTemplatePath2.clear();
    // LayOut's other cases never hide the lists or show the edit again, so Reset must run before
    // LayOut to undo an earlier BaudList or OperationModeList layout.
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
    m_editParam.ShowWindow(true);
}

void CCommandPanel::ClearParamBox()
{
    // Both the edit and its stored copy are emptied; clearing only the edit would let the next
    // Refresh write the old m_strParam back.
    m_editParam.SetWindowText(QString());
    m_strParam.clear();
}

// Unlike Reset, this disables the command list and the parameter edit, keeps m_strParam, and
// leaves the edit hidden if a list layout had hidden it.
void CCommandPanel::Clear()
{
    // m_nCmdIndex is not changed, so SelectedCode still returns the code of the row taken last.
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
    m_comboBaudParam.ShowWindow(false);
    m_comboOperationMode.ShowWindow(false);
}

void CCommandPanel::LayOut(std::uint16_t code)
{
    // The row's inputs as the command table gives them; no row chosen: no input.
    const ops::CatalogRow* row = ops::CatalogRowOfCode(code);
    // An unknown code makes CatalogRowOfCode return null, and the panel is then laid out as
    // PanelInputs::None. A row whose label id is 0 gives an empty label.
    const ops::PanelInputs inputs = row ? row->panel : ops::PanelInputs::None;
    m_strParamLabel = row && row->nParamLabelId ? LoadQString(row->nParamLabelId) : QString();
    // This only enables or disables the edit; it never shows or hides it.
    auto inputOn = [this](bool bOn) { m_editParam.EnableWindow(bOn); };

    switch (inputs) {
    case ops::PanelInputs::TypedParam:
        inputOn(true);
        break;
    case ops::PanelInputs::SlotAndSaveFile:
        inputOn(true);
        LayOutFirstPath(false, false);
        break;
    case ops::PanelInputs::OpenFileThenSlot: // the number can be typed once a file is chosen
        inputOn(false);
        LayOutFirstPath(true, true);
        break;
    case ops::PanelInputs::BaudList:
        m_editParam.ShowWindow(false);
        m_comboBaudParam.ShowWindow(true);
        // Row 1, the second rate of g_BaudRateTable, is preselected.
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
        ClearParamBox();
        inputOn(false);
        // SaveFile passes false, false: a "Save" caption with the box and button disabled.
        // OpenFile and TwoOpenFiles pass true, true, so both are usable at once.
        LayOutFirstPath(inputs != ops::PanelInputs::SaveFile, inputs != ops::PanelInputs::SaveFile);
        if (inputs == ops::PanelInputs::TwoOpenFiles)
            LayOutSecondPath();
        break;
    case ops::PanelInputs::SaveFolder: // the input stays as the previous row left it
        // Unlike SaveFile, this uses the "Save" caption but enables the box and button.
        LayOutFirstPath(false, true);
        break;
    case ops::PanelInputs::OpenFolder:
        LayOutFirstPath(true, true);
        break;
    case ops::PanelInputs::None:
    case ops::PanelInputs::NotListed:
        // The path boxes are left as Reset set them.
        ClearParamBox();
        inputOn(false);
        break;
    }
}

void CCommandPanel::LayOutSecondPath()
{
    // The second path always gets the "Open" caption and is enabled; only Reset or Clear turns it
    // off again.
    m_btnFile2.SetWindowText(LoadQString(IDS_FILE_OPEN));
    m_strPathLabel2 = LoadQString(IDS_PATH_OPEN);
    m_editTemplatePath2.EnableWindow(true);
    m_btnFile2.EnableWindow(true);
}

void CCommandPanel::LayOutFirstPath(bool bOpen, bool bEnable)
{
    // "Save..." boxes stay disabled until there is something to save; "Open..." boxes can be
    // used at once.
    m_btnFile1.SetWindowText(LoadQString(bOpen ? IDS_FILE_OPEN : IDS_FILE_SAVE));
    // The caption is set on the button directly, but the label is only stored and appears at
    // Refresh.
    m_strPathLabel = LoadQString(bOpen ? IDS_PATH_OPEN : IDS_PATH_SAVE);
    m_editTemplatePath.EnableWindow(bEnable);
    m_btnFile1.EnableWindow(bEnable);
}

void CCommandPanel::ReadInputs()
{
    // This must run before Refresh; otherwise Refresh writes the stale stored strings over what
    // the user typed.
    m_strTemplatePath = m_editTemplatePath.GetWindowText();
    m_strTemplatePath2 = m_editTemplatePath2.GetWindowText();
    m_strParam = m_editParam.GetWindowText();
}

void CCommandPanel::Refresh()
{
    m_editTemplatePath.SetWindowText(m_strTemplatePath);
    m_editTemplatePath2.SetWindowText(m_strTemplatePath2);
    // Labels have no member control, so they are set through the dialog by id.
    m_dialog.SetDlgItemText(IDC_PARAM_LABEL, m_strParamLabel);
    m_dialog.SetDlgItemText(IDC_PATH_LABEL, m_strPathLabel);
    m_dialog.SetDlgItemText(IDC_PATH_LABEL2, m_strPathLabel2);
    m_editParam.SetWindowText(m_strParam);
}
